// The store as one call of the library sees it (see store_index.h).
#include "security/store/store_index.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/profile/profile_host.h"
#include "security/audit/audit.h"
#include "security/store/store.h"

namespace vlm {

namespace {

using plat::profile::LoadOutcome;

std::string Folded(const char* text)
{
    return plat::AsciiUpper(std::string(text));
}

// The latest look at the store within an epoch of the lock: where it is on the host, what
// its name was found to be, and the parse of that version.
struct StoreLook {
    bool valid = false;   // a look was taken in `epoch`
    uint64_t epoch = 0;
    uint64_t generation = 0;   // of the profile cache, when the look was taken
    std::string dosPath;       // the store path looked at
    std::string hostPath;      // where it was found on the host
    LoadOutcome outcome = LoadOutcome::Missing;
    StoreDamage damage = StoreDamage::None;                 // what the parse holds that no store of the library does
    bool unreadable = false;                                // there, but no store that can be read (StoreUnreadable)
    struct stat status = {};                                // the name's own status, when it is there
    std::shared_ptr<const plat::ini::ProfileIndex> parse;   // when Loaded and readable
};

StoreLook& LatestLook()
{
    static StoreLook look;
    return look;
}

// The damage of the parse last judged, kept while that parse is the store's: a store of
// many users is looked through once for each version, not once for each call.
StoreDamage DamageOf(const std::shared_ptr<const plat::ini::ProfileIndex>& parse)
{
    static std::weak_ptr<const plat::ini::ProfileIndex> judged;
    static StoreDamage found = StoreDamage::None;
    if (!parse)
        return StoreDamage::None;
    if (judged.lock() != parse) {
        found = FindStoreDamage(*parse);
        judged = parse;
    }
    return found;
}

// Whether a file found under the store's name cannot serve as the store: a link or no
// regular file, a file that cannot be read, or one that holds bytes that no settings file
// holds (NULs, control bytes: what a damaged disk or a bad copy leaves). Such a store is
// not taken for an empty one: that would make everyone its administrator, since it names
// no SYSADMIN.
bool CannotServe(LoadOutcome outcome, StoreDamage damage)
{
    if (outcome == LoadOutcome::Missing)
        return false;
    if (outcome != LoadOutcome::Loaded)
        return true;
    return damage == StoreDamage::NulBytes || damage == StoreDamage::ControlBytes;
}

// The word the trail gives a damage, or null for none.
LPCSTR DamageReason(StoreDamage damage)
{
    switch (damage) {
    case StoreDamage::NulBytes:
        return "nul-bytes";
    case StoreDamage::ControlBytes:
        return "control-bytes";
    case StoreDamage::AdminPasswordMissing:
        return "admin-password-missing";
    case StoreDamage::BadStoredPassword:   // told with the user's name, when it is read
    case StoreDamage::None:
        break;
    }
    return nullptr;
}

// Loads the store from a host path, its final component not followed.
void LoadAt(StoreLook& look)
{
    plat::profile::FileIdentity identity;
    look.parse = plat::profile::LoadProfile(look.hostPath, identity, plat::ProfileLinks::Refuse,
                                            look.outcome, &look.status);
}

// Whether a store that is not under its host path may be there all the same: a directory on
// the way could not be searched, or could not be listed for the name in another letter
// case. The DOS layer then answers access denied rather than "not found".
bool MayBeThere(const std::string& dosPath)
{
    unsigned attributes = 0;
    return _dos_getfileattr(dosPath.c_str(), &attributes) == DOSERR_ACCESS_DENIED;
}

// Resolving a DOS path costs far more than looking at a file: the host path of the store
// is found once and kept while it leads to something; only when it no longer does is the
// DOS path walked again.
void TakeLook(StoreLook& look)
{
    const bool samePath = look.dosPath == StorePath() && !look.hostPath.empty();
    look.dosPath = StorePath();
    look.parse.reset();
    look.outcome = LoadOutcome::Missing;
    if (samePath)
        LoadAt(look);
    if (look.outcome == LoadOutcome::Missing) {
        look.hostPath.clear();
        std::string host;
        if (!look.dosPath.empty() && plat::DosToHost(look.dosPath.c_str(), host) == 0) {
            look.hostPath = host;
            LoadAt(look);
        }
        if (look.outcome == LoadOutcome::Missing && !look.dosPath.empty() && MayBeThere(look.dosPath))
            look.outcome = LoadOutcome::Unreadable;
    }
    look.damage = look.outcome == LoadOutcome::Loaded ? DamageOf(look.parse) : StoreDamage::None;
    look.unreadable = CannotServe(look.outcome, look.damage);
    AuditStoreLook(look.dosPath.c_str(), look.hostPath, look.outcome, look.status, DamageReason(look.damage));
    if (look.unreadable)
        look.parse.reset();
    look.epoch = LockEpoch();
    look.generation = plat::profile::ProfileCacheGeneration();
    look.valid = true;
}

const StoreLook& CurrentLook()
{
    StoreLook& look = LatestLook();
    if (!look.valid || look.epoch != LockEpoch() || look.dosPath != StorePath() || look.generation != plat::profile::ProfileCacheGeneration())
        TakeLook(look);
    return look;
}

}

class StoreIndexKeeper {
public:
    const StoreIndex* Current();
    void Forget() { valid_ = false; }

private:
    void Gather(std::shared_ptr<const plat::ini::ProfileIndex> parse);

    StoreIndex index_;
    bool valid_ = false;
    uint64_t generations_ = 0;
};

namespace {

StoreIndexKeeper& Keeper()
{
    static StoreIndexKeeper keeper;
    return keeper;
}

}

int StoreIndex::FindFolded(const char* name) const
{
    if (!foldedBuilt_) {
        folded_.clear();
        folded_.reserve(headers_.size());
        for (size_t position = 0; position < headers_.size(); ++position)
            folded_.emplace(Folded(headers_[position].name.c_str()), static_cast<int>(position));
        foldedBuilt_ = true;
    }
    auto found = folded_.find(Folded(name));
    return found == folded_.end() ? -1 : found->second;
}

const std::vector<DWORD>& StoreIndex::UserIds() const
{
    if (userIdsBuilt_)
        return userIds_;
    userIds_.assign(headers_.size(), kNoUserId);
    constexpr int kUidRoom = 32;   // "Uid" is read with room for 31 characters
    char uid[kUidRoom];
    for (size_t position = 0; position < headers_.size(); ++position) {
        const char* name = headers_[position].name.c_str();
        if (!IsValidUserName(name))
            continue;
        plat::profile::ReadIndexString(parse_.get(), name, "Uid", "", uid, sizeof uid);
        userIds_[position] = ParseIdentifier(uid);
    }
    userIdsBuilt_ = true;
    return userIds_;
}

int StoreIndex::FindExact(const std::string& name, int occurrence) const
{
    for (size_t position = 0; position < headers_.size(); ++position) {
        if (headers_[position].occurrence == occurrence && headers_[position].name == name)
            return static_cast<int>(position);
    }
    return -1;
}

// The headers exactly as the operations' line scans find them: the lines that the keyed
// reads take for headers, each named as its header spells it.
void StoreIndexKeeper::Gather(std::shared_ptr<const plat::ini::ProfileIndex> parse)
{
    index_.headers_.clear();
    index_.folded_.clear();
    index_.foldedBuilt_ = false;
    index_.userIds_.clear();
    index_.userIdsBuilt_ = false;
    std::unordered_map<std::string, int> seen;
    const std::string_view text = parse->WholeText();
    plat::ini::ScanLines(text, [&](const plat::ini::Line& line) {
        if (line.kind != plat::ini::LineKind::Section)
            return;
        std::string name(plat::ini::View(text, plat::ini::HeaderText(text, line)));
        int& earlier = seen[name];
        index_.headers_.push_back(StoreHeader{std::move(name), earlier});
        ++earlier;
    });
    index_.generation_ = ++generations_;
    index_.parse_ = std::move(parse);
}

// A parse is never changed once made, and a new version of the file gets a new parse: the
// headers are gathered again exactly when the parse is another one.
const StoreIndex* StoreIndexKeeper::Current()
{
    std::shared_ptr<const plat::ini::ProfileIndex> parse = CurrentStoreParse();
    if (!parse) {
        valid_ = false;
        index_.parse_.reset();
        return nullptr;
    }
    if (!valid_ || index_.parse_ != parse) {
        Gather(std::move(parse));
        valid_ = true;
    }
    return &index_;
}

std::shared_ptr<const plat::ini::ProfileIndex> CurrentStoreParse()
{
    return CurrentLook().parse;
}

bool StatStore(struct stat* status)
{
    const StoreLook& look = CurrentLook();
    if (look.outcome != LoadOutcome::Loaded || look.unreadable)
        return false;
    *status = look.status;
    return true;
}

bool StoreUnreadable()
{
    return CurrentLook().unreadable;
}

bool StoreOutOfReach()
{
    return CurrentLook().outcome == LoadOutcome::Unreadable;
}

StoreDamage CurrentStoreDamage()
{
    return CurrentLook().damage;
}

StoreFound LookAtStoreFile(LPCSTR dosPath)
{
    std::string host;
    if (dosPath == nullptr || plat::DosToHost(dosPath, host) != 0)
        return StoreFound::Unreadable;
    plat::profile::FileIdentity identity;
    LoadOutcome outcome = LoadOutcome::Missing;
    const std::shared_ptr<const plat::ini::ProfileIndex> parse =
        plat::profile::LoadProfile(host, identity, plat::ProfileLinks::Refuse, outcome);
    if (outcome == LoadOutcome::Missing)
        return StoreFound::Missing;
    const StoreDamage damage = parse ? FindStoreDamage(*parse) : StoreDamage::None;
    return CannotServe(outcome, damage) ? StoreFound::Unreadable : StoreFound::Readable;
}

void ForgetStoreLook()
{
    LatestLook().valid = false;
}

const StoreIndex* CurrentStoreIndex()
{
    return Keeper().Current();
}

void ForgetStoreIndex()
{
    Keeper().Forget();
    ForgetStoreLook();
}

}
