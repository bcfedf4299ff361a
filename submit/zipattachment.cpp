/*
 * Zips one file into a fresh archive through a libzip callback source, so the file is read chunk
 * by chunk only while zip_close writes the archive. zipFileAsSingleEntry fills a FileSource with
 * the file, its size, its modification time and the progress callback, then hands it to
 * readFileSource, which libzip calls to open, read, stat and close it. Each read reports progress
 * and pumps events. An open or read failure keeps its own text in the source, which then wins over
 * libzip's message, and any failure deletes the archive file.
 */
#include "zipattachment.h"

#include "core/eventpump.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {
// Upper bound per READ call, whatever length libzip asks for: a 200 MiB file takes 3200 reads,
// each followed by a progress call and an event pump.
constexpr qint64 ChunkSize = qint64(64) * 1024;
constexpr zip_uint32_t DeflateLevel = 6;

// Deleter for an archive that is not closed: zip_discard drops it without writing anything.
struct ArchiveDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// The state behind a libzip callback source: the file, read chunk by chunk.
struct FileSource
{
    QFile file;
    qint64 total = 0;
    qint64 done = 0;
    time_t modified = 0;
    const ZipProgress *progress = nullptr;
    zip_error_t error;
    QString reason;

    // Keeps a libzip code for ZIP_SOURCE_ERROR and the Qt reason for the caller, and returns -1,
    // the callback's failure value.
    zip_int64_t fail(int code, const QString &why)
    {
        zip_error_set(&error, code, 0);
        reason = why;
        return -1;
    }
};

zip_int64_t readFileSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<FileSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!source->file.open(QIODevice::ReadOnly))
            return source->fail(ZIP_ER_OPEN, source->file.errorString());
        // Each open starts the progress count from zero.
        source->done = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 got = source->file.read(static_cast<char *>(data), qMin(qint64(length), ChunkSize));
        if (got < 0)
            return source->fail(ZIP_ER_READ, source->file.errorString());
        source->done += got;
        // The progress function may be empty; it is then skipped.
        if (*source->progress)
            (*source->progress)(source->done, source->total);
        eventPump().processEvents();
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        source->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        // No size: the log may grow while it is read, and libzip counts what it deflates.
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->mtime = source->modified;
        stat->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    // Any other command is refused; SUPPORTS announces only the commands handled above.
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}
} // namespace

bool zipFileAsSingleEntry(const QString &source, const QString &nameInZip, const QString &archivePath,
                          const ZipProgress &progress, QString *error)
{
    FileSource state;
    state.file.setFileName(source);
    const QFileInfo info(source);
    state.total = info.size();
    state.modified = time_t(info.lastModified().toSecsSinceEpoch());
    state.progress = &progress;
    zip_error_init(&state.error);

    // Every failure path ends here: it fills error (a fixed text when the reason is empty),
    // releases state.error and deletes whatever file exists at archivePath.
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("cannot be zipped") : reason;
        zip_error_fini(&state.error);
        QFile::remove(archivePath);
        return false;
    };

    int openError = 0;
    // ZIP_TRUNCATE makes an existing file at archivePath start empty instead of being added to.
    ArchivePtr archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive)
        return failed(QStringLiteral("the archive cannot be created"));
    zip_error_t sourceError;
    zip_error_init(&sourceError);
    zip_source_t *entry = zip_source_function_create(readFileSource, &state, &sourceError);
    if (!entry) {
        const QString reason = zipErrorText(&sourceError);
        zip_error_fini(&sourceError);
        return failed(reason);
    }
    zip_error_fini(&sourceError);
    const zip_int64_t index = zip_file_add(archive.get(), nameInZip.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add failed, so the source still belongs to this function and is freed here;
        // after success the archive owns it.
        zip_source_free(entry);
        return failed(zipErrorText(zip_get_error(archive.get())));
    }
    // zlib's usual level: libzip's default zipped a 200 MiB log three times slower.
    if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, DeflateLevel) < 0)
        return failed(zipErrorText(zip_get_error(archive.get())));
    // The file is opened and read only now, while the archive is written.
    if (zip_close(archive.get()) < 0) {
        // A failure inside the callback is more precise than the archive's error, so state.reason
        // is used whenever it is set.
        const QString reason = state.reason.isEmpty() ? zipErrorText(zip_get_error(archive.get())) : state.reason;
        return failed(reason);
    }
    static_cast<void>(archive.release()); // zip_close freed it: the pointer is only dropped
    zip_error_fini(&state.error);
    return true;
}
