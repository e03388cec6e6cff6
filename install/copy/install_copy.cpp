// InstallCopy: one file of the script, from the condition test to the CRC check.
#include "install/copy/copy.h"

#include "install/copy/engine_state.h"
#include "platform/dcl/crc32.h"
#include "platform/dos/replacement.h"

namespace inst {

namespace {

using detail::CopyEngineState;
using detail::TheCopyEngine;

// Whether the condition of the method word leaves the destination alone; `result` is
// then what InstallCopy answers. Nothing is opened or changed by the test.
bool ConditionSkips(WORD condition, LPCSTR source, LPCSTR destination, WORD* result)
{
    if (condition != kConditionIfMissing && condition != kConditionIfNewer)
        return false;
    unsigned attributes = 0;
    bool exists = _dos_getfileattr(destination, &attributes) == 0;   // a file or a directory
    if (condition == kConditionIfMissing && exists) {
        *result = kCopyDestExists;
        return true;
    }
    // A destination that is as new as the source, or newer, is kept; so is one whose
    // source cannot be opened, for then the comparison answers 0.
    if (condition == kConditionIfNewer && exists && CompareFileTimes(destination, source) >= 0) {
        *result = kCopyOk;
        return true;
    }
    return false;
}

// The 16 KB block, allocated and locked for one copy and freed when it goes out of scope.
class CopyBlock {
public:
    CopyBlock()
    {
        handle_ = GlobalAlloc(GMEM_MOVEABLE, kCopyBlockSize);
        bytes_ = handle_ == 0 ? nullptr : static_cast<char*>(GlobalLock(handle_));
    }
    ~CopyBlock()
    {
        if (bytes_ != nullptr)
            GlobalUnlock(handle_);
        if (handle_ != 0)
            GlobalFree(handle_);
    }
    CopyBlock(const CopyBlock&) = delete;
    CopyBlock& operator=(const CopyBlock&) = delete;
    char* Bytes() const { return bytes_; }

private:
    HGLOBAL handle_ = 0;      // the movable block
    char* bytes_ = nullptr;   // locked; nullptr when the block could not be had
};

// The source open for reading in the engine's state, closed when it goes out of scope.
class OpenSource {
public:
    OpenSource(CopyEngineState& engine, LPCSTR path) : engine_(engine)
    {
        OFSTRUCT info{};
        engine_.source = OpenFile(path, &info, OF_READ);
    }
    ~OpenSource()
    {
        if (engine_.source != HFILE_ERROR)
            _lclose(engine_.source);
        engine_.source = HFILE_ERROR;
    }
    OpenSource(const OpenSource&) = delete;
    OpenSource& operator=(const OpenSource&) = delete;
    bool IsOpen() const { return engine_.source != HFILE_ERROR; }

private:
    CopyEngineState& engine_;
};

// Takes bytes that the platform writes from its mapping of the source into the CRC
// register, as WriteDestBlock takes those of the block before writing them.
void FeedCrc(const void* bytes, UINT count, void* context)
{
    CopyEngineState& engine = *static_cast<CopyEngineState*>(context);
    engine.crcRegister = Crc32Update(engine.crcRegister, bytes, count);
}

// The bytes that the platform can copy without the block, 16 KB at a time from where
// the kernel already holds them: kCopyOk also when it could copy none of them.
WORD CopyMapped(CopyEngineState& engine)
{
    switch (plat::CopyThroughMapping(engine.source, engine.destination, kCopyBlockSize, FeedCrc, &engine)) {
    case plat::MappedCopyResult::ReadFailed:
        return kCopyReadFailed;
    case plat::MappedCopyResult::WriteFailed:
        return kCopyWriteFailed;
    case plat::MappedCopyResult::Copied:
    case plat::MappedCopyResult::Unavailable:
        break;
    }
    return kCopyOk;
}

// The plain copy: the source's bytes 16 KB at a time. The first block goes through the
// buffer, and so does the whole of a source that ends within it, as most files of a
// distribution do; only behind a full first block is the mapped copy asked for the rest
// (the mapping pays only for large files, and even asking costs a look at the source).
WORD CopyPlain(CopyEngineState& engine, char* block)
{
    engine.readFailed = 0;
    for (bool first = true;; first = false) {
        UINT size = kCopyBlockSize;
        UINT got = ReadSourceBlock(block, &size, &engine);
        if (engine.readFailed != 0)
            return kCopyReadFailed;
        if (got == 0)
            return kCopyOk;
        UINT count = got;
        if (WriteDestBlock(block, &count, &engine) != got)
            return kCopyWriteFailed;
        if (first && got == kCopyBlockSize) {
            if (WORD mapped = CopyMapped(engine); mapped != kCopyOk)
                return mapped;
        }
    }
}

// The expanding copy: explode works in the block and writes through WriteDestBlock,
// whose result it ignores, so a short write is learnt from the flag afterwards. A failed
// read is the end of explode's input, so explode answers for a stream cut short (bad
// data, or an abort that shares its number with a write failure): the flag says what it was.
WORD CopyExpanded(CopyEngineState& engine, char* block)
{
    engine.shortWrite = 0;
    engine.readFailed = 0;
    UINT result = explode(ReadSourceBlock, WriteDestBlock, block, &engine);
    if (engine.readFailed != 0)
        return kCopyReadFailed;
    if (result != CMP_NO_ERROR)
        return static_cast<WORD>(result);
    return engine.shortWrite != 0 ? kCopyWriteFailed : kCopyOk;
}

WORD Transfer(CopyEngineState& engine, WORD method, char* block)
{
    switch (MethodOf(method)) {
    case kMethodPlain:
        return CopyPlain(engine, block);
    case kMethodExpand:
        return CopyExpanded(engine, block);
    default:
        return kCopyBadMethod;
    }
}

// The source's date and time onto the new file, through their handles: 0, 5 or 6.
WORD CarryDateAndTime(CopyEngineState& engine)
{
    unsigned date = 0, time = 0;
    if (_dos_getftime(engine.source, &date, &time) != 0)
        return kCopyCantGetTime;
    engine.sourceDate = static_cast<WORD>(date);
    engine.sourceTime = static_cast<WORD>(time);
    if (_dos_setftime(engine.destination, engine.sourceDate, engine.sourceTime) != 0)
        return kCopyCantSetTime;
    return kCopyOk;
}

WORD CheckCrc(const CopyEngineState& engine, DWORD expectedCrc, WORD method)
{
    if (CrcSwitchOf(method) == kCrcSwitchOff || expectedCrc == 0)
        return kCopyOk;
    return (engine.crcRegister ^ CRC32_FINAL_XOR) == expectedCrc ? kCopyOk : kCopyCrcMismatch;
}

// Everything of a copy once the source is open and the new file made: the bytes, the
// date and time, the CRC. kCopyOk when the new file is whole and right.
WORD FillNewFile(CopyEngineState& engine, char* block, DWORD expectedCrc, WORD method)
{
    engine.crcRegister = CRC32_INITIAL;
    WORD result = Transfer(engine, method, block);
    if (result == kCopyOk)
        result = CarryDateAndTime(engine);
    if (result == kCopyOk)
        result = CheckCrc(engine, expectedCrc, method);
    return result;
}

}

// The copy is made in a new file beside the destination and takes the destination's
// place only when it is whole, dated and its CRC checked: whatever stops the copy (a
// failure, a kill, a full disk), the destination keeps its old content or has none.
WORD InstallCopy(LPCSTR source, LPCSTR destination, DWORD expectedCrc, WORD method)
{
    WORD skipped = kCopyOk;
    if (ConditionSkips(ConditionOf(method), source, destination, &skipped))
        return skipped;

    CopyBlock block;
    if (block.Bytes() == nullptr)
        return kCopyNoMemory;

    CopyEngineState& engine = TheCopyEngine();
    OpenSource opened(engine, source);
    if (!opened.IsOpen())
        return kCopyCantOpenSource;
    plat::Replacement replacement;
    // A copy onto the source itself would replace the source with nothing of it read;
    // such an entry is refused, and nothing is changed.
    if (replacement.Begin(destination) != 0 || replacement.Replaces(engine.source))
        return kCopyCantCreateDest;
    engine.destination = replacement.File();
    WORD result = FillNewFile(engine, block.Bytes(), expectedCrc, method);
    if (result == kCopyOk) {
        // Execute permission has no DOS word; the copy takes the source's.
        unsigned committed = replacement.Commit(engine.source);
        result = committed == 0 ? kCopyOk : committed == DOSERR_DISK_FULL ? kCopyWriteFailed
                                                                          : kCopyCantCreateDest;
    }
    replacement.Abandon();
    engine.destination = HFILE_ERROR;
    return result;
}

}
