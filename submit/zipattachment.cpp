#include "zipattachment.h"

#include <zip.h>

#include <memory>

namespace {
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// The archive is written into target; target keeps the bytes after the archive is closed.
bool writeArchive(zip_source_t *target, const QByteArray &content, const QString &nameInZip) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_keep(target);
    ArchivePtr archive(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(target);
        return false;
    }
    SourcePtr entry(zip_source_buffer(archive.get(), content.constData(), zip_uint64_t(content.size()), 0));
    if (!entry) return false;
    if (zip_file_add(archive.get(), nameInZip.toUtf8().constData(), entry.get(), ZIP_FL_ENC_UTF_8) < 0)
        return false;
    entry.release(); // the archive owns it now
    if (zip_close(archive.get()) < 0) return false;
    archive.release(); // zip_close freed it
    return true;
}

std::optional<QByteArray> readAll(zip_source_t *source) {
    if (zip_source_open(source) < 0) return std::nullopt;
    QByteArray bytes;
    char chunk[16384];
    zip_int64_t count = 0;
    while ((count = zip_source_read(source, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(count));
    zip_source_close(source);
    if (count < 0) return std::nullopt;
    return bytes;
}
} // namespace

std::optional<QByteArray> zipSingleEntry(const QByteArray &content, const QString &nameInZip) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!target || !writeArchive(target.get(), content, nameInZip)) return std::nullopt;
    return readAll(target.get());
}
