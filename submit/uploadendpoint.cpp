/*
 * Returns the host and port fixed at build time; the port range is checked at compile time.
 */
#include "uploadendpoint.h"

UploadEndpoint defaultUploadEndpoint()
{
    static_assert(VEKO_UPLOAD_PORT > 0 && VEKO_UPLOAD_PORT <= 65535, "VEKO_UPLOAD_PORT must be a TCP port");
    return {QStringLiteral(VEKO_UPLOAD_HOST), static_cast<quint16>(VEKO_UPLOAD_PORT)};
}
