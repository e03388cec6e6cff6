// InstallCopy: one file of the script, from the condition test to the CRC check.
#include "install/copy/copy.h"

#include "install/copy/crc32.h"
#include "install/copy/engine_state.h"

namespace inst {

namespace {

using detail::CopyEngineState;
using detail::TheCopyEngine;

// Whether the condition of the method word leaves the destination alone; `result` is
// then what InstallCopy answers. Nothing is opened or changed by the test.
bool ConditionSkips(WORD condition, LPCSTR source, LPCSTR destination, WORD* result)
{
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

// The 16 KB block, allocated and locked; nullptr (nothing held) when it cannot be had.
char* TakeBlock(HGLOBAL* handle)
{
    *handle = GlobalAlloc(GMEM_MOVEABLE, kCopyBlockSize);
    if (*handle == 0)
        return nullptr;
    char* block = static_cast<char*>(GlobalLock(*handle));
    if (block == nullptr) {
        GlobalFree(*handle);
        *handle = 0;
    }
    return block;
}

void ReleaseBlock(HGLOBAL handle)
{
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void DeletePath(LPCSTR path)
{
    OFSTRUCT info{};
    OpenFile(path, &info, OF_DELETE);
}

// Closes both files: true when the destination's close succeeded too, since only then
// are all its bytes known to be on disk.
bool CloseBoth(CopyEngineState& engine)
{
    _lclose(engine.source);
    HFILE closed = _lclose(engine.destination);
    engine.source = HFILE_ERROR;
    engine.destination = HFILE_ERROR;
    return closed == 0;
}

// A copy that failed after both files were opened: nothing of it is kept.
WORD AbandonCopy(CopyEngineState& engine, LPCSTR destination, WORD result)
{
    CloseBoth(engine);
    DeletePath(destination);
    return result;
}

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

// The plain copy: the source's bytes 16 KB at a time, through the block for whatever
// the mapped copy left (all of a source that cannot be mapped, nothing of most files).
WORD CopyPlain(CopyEngineState& engine, char* block)
{
    engine.readFailed = 0;
    if (WORD mapped = CopyMapped(engine); mapped != kCopyOk)
        return mapped;
    for (;;) {
        UINT size = kCopyBlockSize;
        UINT got = ReadSourceBlock(block, &size);
        if (engine.readFailed != 0)
            return kCopyReadFailed;
        if (got == 0)
            return kCopyOk;
        UINT count = got;
        if (WriteDestBlock(block, &count) != got)
            return kCopyWriteFailed;
    }
}

// The expanding copy: explode works in the block and writes through WriteDestBlock,
// whose result it ignores, so a short write is learnt from the flag afterwards.
WORD CopyExpanded(CopyEngineState& engine, char* block)
{
    engine.shortWrite = 0;
    engine.readFailed = 0;
    UINT result = explode(ReadSourceBlock, WriteDestBlock, block);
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

// The source's date and time onto the destination, through their handles: 0, 5 or 6.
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

}

WORD InstallCopy(LPCSTR source, LPCSTR destination, DWORD expectedCrc, WORD method)
{
    WORD skipped = kCopyOk;
    if (ConditionSkips(ConditionOf(method), source, destination, &skipped))
        return skipped;

    HGLOBAL handle = 0;
    char* block = TakeBlock(&handle);
    if (block == nullptr)
        return kCopyNoMemory;

    CopyEngineState& engine = TheCopyEngine();
    OFSTRUCT info{};
    engine.source = OpenFile(source, &info, OF_READ);
    if (engine.source == HFILE_ERROR) {
        ReleaseBlock(handle);
        return kCopyCantOpenSource;
    }
    // Creating the destination over the source itself would empty the source before a
    // byte is read; such an entry is refused, and nothing is deleted.
    if (plat::SameHostFile(source, destination)) {
        _lclose(engine.source);
        engine.source = HFILE_ERROR;
        ReleaseBlock(handle);
        return kCopyCantCreateDest;
    }
    engine.destination = OpenFile(destination, &info, OF_CREATE | OF_WRITE);
    if (engine.destination == HFILE_ERROR) {
        _lclose(engine.source);
        engine.source = HFILE_ERROR;
        DeletePath(destination);
        ReleaseBlock(handle);
        return kCopyCantCreateDest;
    }

    engine.crcRegister = CRC32_INITIAL;
    WORD result = Transfer(engine, method, block);
    ReleaseBlock(handle);
    if (result == kCopyOk)
        result = CarryDateAndTime(engine);
    if (result != kCopyOk)
        return AbandonCopy(engine, destination, result);
    if (!CloseBoth(engine)) {
        DeletePath(destination);
        return kCopyWriteFailed;
    }
    // Execute permission has no DOS word; a copy that cannot take it is still a copy.
    plat::CopyExecuteBits(source, destination);
    return CheckCrc(engine, expectedCrc, method);
}

}
