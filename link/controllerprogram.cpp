// The linked program with the controller: deleting the controller's
// program, transferring the project's linked program file to it, loading
// the controller's program into the project, and comparing the two by
// their link headers (optionally relinking the project in check mode to
// learn the CRC it would give).
//
// Requests (each through onlineRequest; short replies into g_shortReply):
//
//   code  sends                          reply   use
//    83   -                              32      state: byte 2 bits 1-2 set, the program runs
//     5   -                              32      stop
//    24   -                              6       delete the program
//    19   the 32-byte link header        6       begin a transfer (0x8F: blocks sent whole)
//    21   the block header, high first   6       announce a block (0x91: send it)
//    20   the block, controller's order  6       one block (0xC0: read it back)
//    22   -                              block   the block read back
//    23   link header bytes 30-31        6       end of the transfer
//    91   -                              6       discard an incomplete transfer
//    25   -                              32      the controller's link header (0x8F: none)
//    85   -                              1028    directory: {type, number} from byte 2 on
//    11   {type, number}                 3108    one block, controller's order
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr uint8_t kRequestStop = 5;
constexpr uint8_t kRequestReadBlock = 11;
constexpr uint8_t kRequestLinkHeader = 19;
constexpr uint8_t kRequestBlock = 20;
constexpr uint8_t kRequestAnnounce = 21;
constexpr uint8_t kRequestReadBack = 22;
constexpr uint8_t kRequestEndTransfer = 23;
constexpr uint8_t kRequestDelete = 24;
constexpr uint8_t kRequestControllerHeader = 25;
constexpr uint8_t kRequestStateOf = 83;
constexpr uint8_t kRequestDirectory = 85;
constexpr uint8_t kRequestAbandon = 91;

constexpr int16_t kStateReplyBytes = 32;
constexpr int16_t kDirectoryReplyBytes = 1028;
constexpr int kBlockHeaderBytes = 36;
constexpr int kBlockHeaderUnits = kBlockHeaderBytes / 4;
constexpr int kImageWords = kReaderImageBytes / 2;

constexpr uint8_t kReplyWholeBlocks = 0x8F;  // to 19: no announcements
constexpr uint8_t kReplyNoProgram = 0x8F;    // to 25: the controller holds none
constexpr uint8_t kReplySendBlock = 0x91;    // to 21
constexpr uint8_t kReplyReadBack = 0xC0;     // to 20

// The modes.
constexpr uint16_t kDeleteQuietly = 11;
constexpr uint16_t kTransfer = 47;
constexpr uint16_t kDeleteAsked = 48;
constexpr uint16_t kLoad = 49;
constexpr uint16_t kCompare = 51;
constexpr uint16_t kCompareRelinked = 52;
constexpr uint16_t kCompareQuietly = 53;
constexpr uint16_t kTransferAfterLink = 111;

// The differences a comparison finds.
constexpr uint16_t kNotRead = 0x01;
constexpr uint16_t kNoProgram = 0x02;
constexpr uint16_t kNoFile = 0x04;
constexpr uint16_t kOtherProject = 0x08;
constexpr uint16_t kOtherStamp = 0x10;
constexpr uint16_t kOtherProgram = 0x20;
constexpr uint16_t kRelinkFailed = 0x40;
constexpr uint16_t kRelinkedCrcDiffers = 0x80;

constexpr int kProjectNameBytes = 8;

uint8_t replyCode(const RequestContext& context) {
    return static_cast<uint8_t>(context.request->replyCode & 0xFF);
}

// The CRC of a link header: bytes 30-31, high byte first.
uint16_t headerCrc(const uint8_t* header) {
    return static_cast<uint16_t>(header[kLinkCrcOffset] << 8 | header[kLinkCrcOffset + 1]);
}

void showHelpPage(uint16_t number) {
    const uint16_t saved = g_currentHelpNumber;
    g_currentHelpNumber = number;
    rhilfe();
    g_currentHelpNumber = saved;
}

// The state line is asked for anew; the poll tick leaves it alone while an
// online function runs, so that mark is taken away meanwhile.
void refreshStateLine(RequestContext& context) {
    ConnectionRecord* connection = context.request != nullptr ? context.request->connection : nullptr;
    if (connection == nullptr) return;
    const auto interactive = static_cast<uint8_t>(connection->flagsB & kConnInteractive);
    connection->flagsB = static_cast<uint8_t>(connection->flagsB & ~kConnInteractive);
    showControllerState(*connection);
    connection->flagsB = static_cast<uint8_t>(connection->flagsB | interactive);
}

enum class Stop { Go, Refused, Failed };

// A running controller is stopped when the user agrees.  A state that
// cannot be read lets a deletion go on but fails a transfer.
Stop stopIfRunning(bool transfer, RequestContext& context) {
    uint8_t state[kStateReplyBytes] = {};
    if (onlineRequest(kRequestStateOf, 0, kStateReplyBytes, nullptr, state, context) != kRequestDone)
        return transfer ? Stop::Failed : Stop::Go;
    if ((state[2] & 0x06) == 0) return Stop::Go;
    const uint16_t question = transfer ? msg::kStopToTransferQuestion : msg::kStopToDeleteQuestion;
    if (showMessage(kMsgQuestionYes, question) != kAnswerYes) return Stop::Refused;
    const uint16_t stopped = onlineRequest(kRequestStop, 0, kStateReplyBytes, nullptr, state, context);
    refreshStateLine(context);
    return stopped == kRequestDone || !transfer ? Stop::Go : Stop::Failed;
}

uint16_t deleteProgram(uint16_t mode, RequestContext& context) {
    if (stopIfRunning(false, context) == Stop::Refused) return 1;
    if (mode == kDeleteAsked &&
        showMessage(kMsgQuestionNo, msg::kDeleteControllerProgramQuestion) != kAnswerYes)
        return 1;
    if (onlineRequest(kRequestDelete, 0, kShortReplyBytes, nullptr, g_shortReply, context) != kRequestDone)
        return 0;
    showMessage(kMsgStandingPrompt, msg::kControllerProgramDeleted);
    return 1;
}

// ---------------------------------------------------------------------------
// Transfer
// ---------------------------------------------------------------------------

// Why a transfer ended early.  Only a failure of the line, the controller
// or the file is reported with "transfer failed"; the others (the user's
// refusal to stop the controller, the controller's refusal of a request,
// no file, a question cancelled, a block read back differently) have said
// why already.
enum class Failure { None, Refused, NoFile, Cancelled, Differs, Failed };

// A request that did not succeed: the controller's refusal, whose reply
// has shown its own message, or a failure.
Failure failureOf(uint16_t result, const RequestContext& context) {
    return result == kRequestRejected && evaluateReplyCode(context).message != 0 ? Failure::Refused
                                                                                 : Failure::Failed;
}

uint16_t transferProgram(RequestContext& context, LinkedProgramReader& reader) {
    SessionRecord& session = *context.session;
    Failure failure = Failure::None;
    bool headerAccepted = false;

    const Stop stop = stopIfRunning(true, context);
    if (stop == Stop::Refused) failure = Failure::Refused;
    if (stop == Stop::Failed) failure = Failure::Failed;

    uint8_t header[kLinkHeaderBytes] = {};
    if (failure == Failure::None) {
        if (readLinkedProgramFile(1, session, reader) != 1) {
            showMessage(kMsgLine, msg::kNoLinkedProgramFile);
            failure = Failure::NoFile;
        } else {
            std::memcpy(header, reader.window + kFileHeaderSize, kLinkHeaderBytes);
        }
    }
    if (failure == Failure::None && getLinkedProgramState() != 1 &&
        showMessage(kMsgQuestionYesEsc, msg::kTransferNotCurrentQuestion) != kAnswerYes)
        failure = Failure::Cancelled;
    if (failure == Failure::None) {
        const uint16_t sent =
            onlineRequest(kRequestLinkHeader, kLinkHeaderBytes, kShortReplyBytes, header, g_shortReply, context);
        if (sent == kRequestDone)
            headerAccepted = true;
        else
            failure = failureOf(sent, context);
    }

    const bool whole = headerAccepted && replyCode(context) == kReplyWholeBlocks;
    std::array<uint16_t, kImageWords> image{};
    std::vector<uint8_t> readBack(kReaderImageBytes);
    while (failure == Failure::None) {
        const int16_t next = readLinkedProgramFile(2, session, reader);
        if (next == 2) break;
        if (next != 1) {
            failure = Failure::Failed;
            break;
        }
        bool send = whole;
        if (!whole) {
            uint8_t announce[kBlockHeaderBytes];
            copySwapWords(announce, reader.window + 2 * reader.position, kBlockHeaderBytes);
            const uint16_t announced = onlineRequest(kRequestAnnounce, kBlockHeaderBytes, kShortReplyBytes,
                                                     announce, g_shortReply, context);
            if (announced != kRequestDone) {
                failure = failureOf(announced, context);
                break;
            }
            send = replyCode(context) == kReplySendBlock;
        }
        if (send) {
            if (readLinkedProgramFile(3, session, reader) != 1) {
                failure = Failure::Failed;
                break;
            }
            std::memcpy(image.data(), reader.blockImage, kReaderImageBytes);
            const uint32_t bytes = swapBlockToController(image.data(), image.size());
            if (bytes == 0) {
                failure = Failure::Failed;
                break;
            }
            const uint16_t sent = onlineRequest(kRequestBlock, static_cast<int16_t>(bytes), kShortReplyBytes,
                                                image.data(), g_shortReply, context);
            if (sent != kRequestDone) {
                failure = failureOf(sent, context);
                break;
            }
            if (replyCode(context) == kReplyReadBack) {
                std::fill(readBack.begin(), readBack.end(), 0);
                const uint16_t read = onlineRequest(kRequestReadBack, 0, static_cast<int16_t>(bytes), nullptr,
                                                    readBack.data(), context);
                if (read != kRequestDone) {
                    failure = failureOf(read, context);
                    break;
                }
                // A shorter block read back differs too.
                const auto received = static_cast<uint32_t>(std::max<int16_t>(context.request->replyLength, 0));
                if (received < bytes || std::memcmp(readBack.data(), image.data(), bytes) != 0) {
                    showMessage(kMsgLine, msg::kReadBackDiffers, reader.blockName);
                    failure = Failure::Differs;
                    break;
                }
            }
        }
        if (readLinkedProgramFile(4, session, reader) != 1) failure = Failure::Failed;
    }
    if (failure == Failure::None) {
        const uint16_t ended =
            onlineRequest(kRequestEndTransfer, 2, kShortReplyBytes, header + kLinkCrcOffset, g_shortReply, context);
        if (ended != kRequestDone) failure = failureOf(ended, context);
    }

    if (failure == Failure::None) {
        showMessage(kMsgStandingPrompt, msg::kProgramTransferred);
        return 1;
    }
    if (headerAccepted)
        onlineRequest(kRequestAbandon, 0, kShortReplyBytes, nullptr, g_shortReply, context);
    if (failure == Failure::Failed) showMessage(kMsgLine, msg::kProgramTransferFailed);
    return 0;
}

// ---------------------------------------------------------------------------
// Compare and load
// ---------------------------------------------------------------------------

// The file's name without its extension, at most 8 characters, against
// the project name of the controller's link header (blank-padded), without
// regard to case.  The file name has "_" where the project name has a
// blank as its eighth character.
bool sameProject(const char* fileName, const uint8_t* controllerHeader) {
    std::string name = fileName != nullptr ? fileName : "";
    name = name.substr(0, name.find('.'));
    if (name.size() > kProjectNameBytes) name.resize(kProjectNameBytes);
    for (size_t i = 0; i < kProjectNameBytes; ++i) {
        const int held = controllerHeader[i];
        if (i < name.size()) {
            if (i == kProjectNameBytes - 1 && name[i] == '_' && held == ' ') continue;
            if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(held)) return false;
        } else if (held != ' ') {
            return false;
        }
    }
    return true;
}

// The last component of the project directory, as the link names it.
std::string projectDirectoryName(const SessionRecord& session) {
    std::string path = session.projectPath != nullptr ? session.projectPath : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loads the controller's program into the project's linked program file.
// The file is written beside the old one and takes its place only when
// every block was read and written; until then the old file and the
// linked program state stay as they were.
uint16_t loadProgram(RequestContext& context, LinkedProgramReader& reader, const uint8_t* controllerHeader) {
    SessionRecord& session = *context.session;
    const std::string path = reader.path != nullptr ? reader.path : "";
    if (!path.empty() && plat::fileExists(path) &&
        showMessage(kMsgQuestionYesEsc, msg::kReplaceLinkedFileQuestion) != kAnswerYes)
        return 0;
    std::vector<uint8_t> directory(kDirectoryReplyBytes, 0);
    if (onlineRequest(kRequestDirectory, 0, kDirectoryReplyBytes, nullptr, directory.data(), context) !=
        kRequestDone)
        return 0;
    const int received = std::clamp<int>(context.request->replyLength, 0, kDirectoryReplyBytes);
    const int count = received > kDirectoryHead ? (received - kDirectoryHead) / 2 : 0;

    const uint16_t stateBefore = getLinkedProgramState();
    setLinkedProgramState(2);
    plat::ReplacementFile file;
    if (path.empty() || file.create(path) != 0) {
        setLinkedProgramState(stateBefore);
        showMessage(kMsgLine, msg::kLinkedFileNotCreated, projectDirectoryName(session).c_str());
        return 0;
    }
    auto fail = [&]() -> uint16_t {
        file.discard();
        setLinkedProgramState(stateBefore);
        showMessage(kMsgLine, msg::kLinkedFileNotWritten);
        return 0;
    };
    const auto fileHeader = fileHeaderBytes(session);
    if (file.write(fileHeader.data(), fileHeader.size()) != 0) return fail();
    if (file.write(controllerHeader, kLinkHeaderBytes) != 0) return fail();

    uint16_t crc = 0xFFFF;
    std::array<uint16_t, kImageWords> image{};
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    for (int i = 0; i < count; ++i) {
        showWaitProgress(0);
        const uint8_t identity[2] = {directory[static_cast<size_t>(kDirectoryHead + 2 * i)],
                                     directory[static_cast<size_t>(kDirectoryHead + 2 * i + 1)]};
        std::fill(image.begin(), image.end(), 0);
        if (onlineRequest(kRequestReadBlock, 2, kReaderImageBytes, identity, bytes, context) != kRequestDone)
            return fail();
        // The block's length word (word 9, high byte first here) must be
        // what came, a header at least and no more than a block can be.
        const int length = context.request->replyLength;
        const int units = bytes[18] << 8 | bytes[19];
        if (length < kBlockHeaderBytes || units < kBlockHeaderUnits || units * 4 != length ||
            length > kReaderImageBytes)
            return fail();
        crc = crc16(crc, bytes, static_cast<size_t>(length));
        if (swapBlockFromController(image.data(), image.size()) != static_cast<uint32_t>(length)) return fail();
        if (file.write(bytes, static_cast<size_t>(length)) != 0) return fail();
    }
    if (file.commit() != 0) return fail();

    auto wordAt = [&](int at) { return static_cast<uint16_t>(controllerHeader[at] | controllerHeader[at + 1] << 8); };
    const bool current = headerCrc(controllerHeader) == crc &&
                         wordAt(kLinkStampOffset) == g_linkStamp[0] &&
                         wordAt(kLinkStampOffset + 2) == g_linkStamp[1] &&
                         controllerHeader[kLinkCrcOffset] == g_linkCrc[0] &&
                         controllerHeader[kLinkCrcOffset + 1] == g_linkCrc[1];
    setLinkedProgramState(current ? 1 : 0);
    return 1;
}

uint16_t compareOrLoad(uint16_t mode, RequestContext& context, LinkedProgramReader& reader) {
    SessionRecord& session = *context.session;
    if (mode == kCompare) showHelpPage(help::kCompareControllerProgram);
    if (mode == kLoad) {
        showHelpPage(help::kLoadControllerProgram);
        if (showMessage(kMsgQuestionNo, msg::kLoadControllerProgramQuestion) != kAnswerYes) return 0;
    }

    uint8_t* controllerHeader = reader.window + kControllerLinkHeaderOffset;
    std::memset(controllerHeader, 0, kLinkHeaderBytes);
    uint16_t flags = 0;
    if (onlineRequest(kRequestControllerHeader, 0, kLinkHeaderBytes, nullptr, controllerHeader, context) !=
        kRequestDone)
        flags |= kNotRead;
    else if (replyCode(context) == kReplyNoProgram)
        flags |= kNoProgram;
    const int16_t headers = readLinkedProgramFile(1, session, reader);
    if (headers != 1) flags |= kNoFile;
    const uint8_t* fileHeader = reader.window + kFileHeaderSize;

    if (flags == 0 && !sameProject(reader.fileName, controllerHeader)) flags |= kOtherProject;
    if ((flags & (kNotRead | kNoProgram | kNoFile)) == 0) {
        if (std::memcmp(fileHeader + kLinkStampOffset, controllerHeader + kLinkStampOffset, 4) != 0)
            flags |= kOtherStamp;
        if (std::memcmp(fileHeader + kLinkCrcOffset, controllerHeader + kLinkCrcOffset, 2) != 0)
            flags |= kOtherProgram;
    }

    if (mode == kCompareRelinked) {
        CommandWords words;
        words.word[0] = 7;
        words.word[1] = 0;
        if (reader.linkTables == nullptr || reader.linkContext == nullptr) {
            flags |= kOtherProgram | kRelinkFailed;
        } else {
            linkProject(*reader.linkTables, *reader.linkContext, session, words);
            if (words.word[8] == 0)
                flags |= kOtherProgram | kRelinkFailed;
            else if (words.word[5] != headerCrc(controllerHeader))
                flags |= kOtherProgram | kRelinkedCrcDiffers;
        }
    }
    if (mode != kLoad) return static_cast<uint16_t>(flags | (headers & 0xFF) << 8);

    if (flags & (kNotRead | kNoProgram)) {
        showMessage(kMsgLine, msg::kNoControllerProgram);
        return 0;
    }
    if (flags & kOtherProject) {
        std::string name = reader.fileName;
        name = name.substr(0, name.find('.'));
        showMessage(kMsgLine, msg::kOtherProjectsProgram, name.c_str());
        return 0;
    }
    // The controller's header is kept aside: the file's headers may be
    // read into the window again meanwhile.
    uint8_t header[kLinkHeaderBytes];
    std::memcpy(header, controllerHeader, sizeof header);
    return loadProgram(context, reader, header);
}

}  // namespace

uint16_t checkControllerProgram(uint16_t mode, RequestContext& context, LinkedProgramReader* reader) {
    // The note gives the size of the caller's work area, from the reader's
    // first buffer to the end of its last, for the session's tests.
    std::string area;
    if (reader != nullptr && reader->window != nullptr && reader->blockName != nullptr)
        area = " area " + std::to_string(reinterpret_cast<const uint8_t*>(reader->blockName) +
                                         kReaderNameBytes - reader->window);
    plat::noteCall("checkControllerProgram " + std::to_string(mode) + area);

    if (context.request == nullptr || context.session == nullptr) return 0;
    switch (mode) {
        case kDeleteQuietly:
        case kDeleteAsked:
            return deleteProgram(mode, context);
        default:
            break;
    }
    if (reader == nullptr || reader->window == nullptr || reader->path == nullptr ||
        reader->fileName == nullptr || reader->blockName == nullptr)
        return 0;
    switch (mode) {
        case kTransfer:
        case kTransferAfterLink:
            if (reader->blockImage == nullptr) return 0;
            return transferProgram(context, *reader);
        case kLoad:
        case kCompare:
        case kCompareRelinked:
        case kCompareQuietly:
            return compareOrLoad(mode, context, *reader);
        default:
            return 0;
    }
}
