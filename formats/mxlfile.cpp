#include "formats/mxlfile.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/savefile.h"
#include "platform/seekabletarget.h"

namespace pictone {

namespace {

constexpr std::string_view kMimeType = "application/vnd.recordare.musicxml";
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container>\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"score.musicxml\" "
    "media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

// The archive's bytes: libzip writes the container through these commands into the target.
struct ArchiveOutput {
    SeekableTarget& target;
    std::string error;  // the first failure of the target
    zip_error_t zipError{};
};

zip_int64_t ArchiveCommand(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto& output = *static_cast<ArchiveOutput*>(userdata);
    const auto fail = [&](const std::string& error) -> zip_int64_t {
        if (output.error.empty()) {
            output.error = error;
        }
        zip_error_set(&output.zipError, ZIP_ER_WRITE, EIO);
        return -1;
    };
    switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE,
                ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_STAT: {
            // An empty archive: there is nothing to read, everything is new.
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->valid |= ZIP_STAT_SIZE;
            stat->size = 0;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&output.zipError, data, length);
        case ZIP_SOURCE_WRITE: {
            std::string error;
            if (!output.error.empty() ||
                !output.target.Write(std::string_view(static_cast<const char*>(data), length),
                                     error)) {
                return fail(error);
            }
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args =
                ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &output.zipError);
            if (args == nullptr) {
                return -1;
            }
            std::int64_t to = args->offset;
            if (args->whence == SEEK_CUR) {
                to += output.target.Position();
            } else if (args->whence == SEEK_END) {
                to += output.target.Size();
            }
            std::string error;
            if (!output.error.empty() || !output.target.Seek(to, error)) {
                return fail(error);
            }
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return output.target.Position();
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            break;
    }
    zip_error_set(&output.zipError, ZIP_ER_OPNOTSUPP, 0);
    return -1;
}

std::string ZipFailure(zip_error_t* error) {
    return std::string("Unable to make the MusicXML container (") + zip_error_strerror(error) + ")";
}

// Writes the score, whole, into a nameless temporary file, which it answers open at its start
// (nullptr on failure, with the reason in error).
std::FILE* SpoolScore(MusicXmlWriter& writer, std::string& error) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        error = std::string("Unable to create the temporary MusicXML file (") +
                std::strerror(errno) + ")";
        return nullptr;
    }
    std::string piece;
    while (true) {
        piece.clear();
        if (!writer.Next(piece)) {
            break;
        }
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
            break;
        }
    }
    if (std::ferror(file) != 0 || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        error = std::string("Unable to write the temporary MusicXML file (") +
                std::strerror(errno != 0 ? errno : EIO) + ")";
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool Build(MusicXmlWriter& writer, SeekableTarget& target, std::string& error) {
    ArchiveOutput output{target, {}, {}};
    zip_error_init(&output.zipError);
    // The score entry's size must be known before it is written: an entry of unknown size gets
    // its sizes in a Zip64 field, which MuseScore 3 does not read.
    std::FILE* score = SpoolScore(writer, error);
    if (score == nullptr) {
        return false;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* archiveSource = zip_source_function_create(ArchiveCommand, &output, &zipError);
    zip_t* archive =
        archiveSource == nullptr
            ? nullptr
            : zip_open_from_source(archiveSource, ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        std::fclose(score);
        if (archiveSource != nullptr) {
            zip_source_free(archiveSource);
        }
        error = ZipFailure(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    bool made = true;
    const auto add = [&](const char* name, zip_source_t* source, zip_int32_t method,
                         zip_uint32_t level) {
        if (!made) {
            zip_source_free(source);
            return;
        }
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (source != nullptr) {
                zip_source_free(source);
            }
            made = false;
            return;
        }
        made =
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, level) == 0;
    };
    // The media type first and stored, so a reader can tell the file by its first bytes.
    add("mimetype", zip_source_buffer(archive, kMimeType.data(), kMimeType.size(), 0), ZIP_CM_STORE,
        0);
    add("META-INF/container.xml",
        zip_source_buffer(archive, kContainer.data(), kContainer.size(), 0), ZIP_CM_DEFLATE, 0);
    // The source owns the temporary file from here on, and closes it.
    zip_source_t* scoreSource = zip_source_filep(archive, score, 0, -1);
    if (scoreSource == nullptr) {
        std::fclose(score);
    }
    // The score repeats itself so much that deflate's fastest level already makes it some 50
    // times smaller; its default level takes several times as long for a little more.
    add("score.musicxml", scoreSource, ZIP_CM_DEFLATE, 1);
    if (!made) {
        error = ZipFailure(zip_get_error(archive));
        zip_discard(archive);
        return false;
    }
    // Writes the whole container, reading the score as it goes.
    if (zip_close(archive) != 0) {
        error = !output.error.empty() ? output.error : ZipFailure(zip_get_error(archive));
        zip_discard(archive);
        return false;
    }
    if (!output.error.empty()) {
        error = output.error;
        return false;
    }
    return true;
}

}  // namespace

bool WriteMxl(MusicXmlWriter& writer, SaveFileWriter& file, std::string& error) {
    if (file.CanPatch()) {
        SaveTarget target(file);
        return Build(writer, target, error);
    }
    SpoolTarget spool("MusicXML");
    if (!spool.IsOpen()) {
        error = spool.Failure("create");
        return false;
    }
    return Build(writer, spool, error) && spool.CopyTo(file, error);
}

}  // namespace pictone
