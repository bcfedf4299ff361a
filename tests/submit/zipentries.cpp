/*
 * Reads an in-memory zip archive with libzip into a list of name and content pairs, returning
 * nullopt as soon as any step fails. The bytes are wrapped in a buffer source and opened read-only
 * with consistency checks. Each entry is then stat'ed and read in index order through readEntry.
 */
#include "zipentries.h"

#include <zip.h>

#include <memory>

namespace {
struct ArchiveDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileClose
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

std::optional<QByteArray> readEntry(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
{
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return std::nullopt;
    // The whole entry is read in one call, and a short read counts as failure.
    QByteArray content(qsizetype(size), '\0');
    if (zip_fread(file.get(), content.data(), size) != zip_int64_t(size))
        return std::nullopt;
    return content;
}
} // namespace

std::optional<QList<ZipEntry>> unzipEntries(const QByteArray &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // Passing 0 for freep leaves the bytes owned by the caller, so archive must outlive the
    // source.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, ArchiveDiscard> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        // When opening fails, the source is still the caller's to free. On success the archive
        // owns it, and zip_discard releases both.
        zip_source_free(source);
        return std::nullopt;
    }
    QList<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) < 0)
            return std::nullopt;
        const std::optional<QByteArray> content = readEntry(zip.get(), zip_uint64_t(i), stat.size);
        if (!content)
            return std::nullopt;
        entries.append({QString::fromUtf8(stat.name), *content});
    }
    return entries;
}
