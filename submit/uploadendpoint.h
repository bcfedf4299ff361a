#pragma once

#include <QString>

// Where submissions go: HTTPS to host:port, path "/voduzedazazo-veko.php".
struct UploadEndpoint
{
    QString host;
    quint16 port = 443;
};

// The host and port this program was built with.
UploadEndpoint defaultUploadEndpoint();
