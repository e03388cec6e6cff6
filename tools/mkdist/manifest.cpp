// Reading a manifest: one directive a line, words separated by blanks, a word in double
// quotes may hold blanks; "#" begins a comment line.
#include "tools/mkdist/manifest.h"

#include <fstream>
#include <sstream>

#include "platform/ascii.h"

namespace mkdist {

namespace {

// Turns the text of a manifest into a product name and a list of entries, and derives an entry's
// method word and compressed name. Control runs from ReadManifest through ParseManifest to
// ReadLine, which splits a line into words and picks the reader for its directive; a file line
// then passes through source, destination, options and CheckEntry in that order. The first failure
// stops the reading: the inner functions write the bare problem and ParseManifest puts the name
// and line number before it. Names are compared between entries only after the last line.
constexpr size_t kDestFileChars = 15;       // the installer cuts DestFile to this
constexpr size_t kScriptValueChars = 255;   // SourceFile and DestPath are read with this room
constexpr size_t kProductChars = 1023;      // the progress dialog's Name

// Splits a line into words; false when a quote is not closed.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && plat::IsSpaceOrTab(line[at]))
            ++at;
        if (at == line.size())
            break;
        std::string word;
        // A quote counts only at the start of a word. It may enclose nothing, which gives an empty
        // word, and text right after the closing quote starts a new word: "a b"c yields a b and c.
        if (line[at] == '"') {
            size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return false;
            word = line.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            size_t end = line.find_first_of(" \t", at);
            if (end == std::string::npos)
                end = line.size();
            word = line.substr(at, end - at);
            at = end;
        }
        words.push_back(word);
    }
    return true;
}

// A file name as DOS and the script take it: no separators, no blanks, no characters
// that DOS refuses in names, not "." or "..".
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The unsigned type makes bytes from 0x80 up compare as large values, so the upper bound
    // refuses them along with DEL.
    for (unsigned char c : name) {
        if (c <= ' ' || c >= 0x7F || std::string("\\/:*?\"<>|=[];,").find(static_cast<char>(c)) != std::string::npos)
            return false;
    }
    return true;
}

// A value that the profile functions give back exactly as written: no control
// characters, no blanks or quotes at either end.
bool IsExactValue(const std::string& value)
{
    // Must come first, because front() and back() below are undefined on an empty string.
    if (value.empty())
        return false;
    // Read as unsigned so that bytes from 0x80 up pass; as signed chars they would be negative and
    // be taken for control characters.
    for (unsigned char c : value) {
        if (c < ' ' || c == 0x7F)
            return false;
    }
    auto blankOrQuote = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    return !blankOrQuote(value.front()) && !blankOrQuote(value.back());
}

// The two bracketed names are accepted in any letter case and stored in one spelling, so
// "[WINDOWS]" becomes "[Windows]". Another word that starts with '[' is refused, and a directory
// is stored as written.
bool ReadDestinationPath(const std::string& word, std::string& path, std::string& problem)
{
    const std::string lower = plat::AsciiLower(word);
    if (lower == "[windows]") {
        path = "[Windows]";
        return true;
    }
    if (lower == "[system]") {
        path = "[System]";
        return true;
    }
    if (!IsExactValue(word) || word.size() > kScriptValueChars || word.find('[') == 0) {
        problem = "destination directory \"" + word +
                  "\": write [Windows], [System] or a DOS directory such as C:\\APP (at most 255 "
                  "characters, no control characters or outer blanks)";
        return false;
    }
    path = word;
    return true;
}

// Accepts a word or the number it stands for, so "3.0" and "1" both give 1. On false checkWin is
// left as it was.
bool ReadCheckWin(const std::string& value, int& checkWin)
{
    if (value == "all") {
        checkWin = 0;
    } else if (value == "3.0") {
        checkWin = 1;
    } else if (value == "never") {
        checkWin = 2;
    } else if (value == "0" || value == "1" || value == "2") {
        checkWin = value[0] - '0';
    } else {
        return false;
    }
    return true;
}

// One option word of a file line.
bool ReadOption(const std::string& word, Entry& entry, bool& dictionaryGiven, std::string& problem)
{
    // Without '=' the position is npos, so name is the whole word and value is empty. Options
    // without a value are compared as the whole word below, which makes "always=1" an unknown
    // option.
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    // A plain "implode" means binary literals; only "ascii" sets codedLiterals. When the option is
    // repeated the last one decides.
    if (name == "implode" && (value.empty() || value == "binary" || value == "ascii")) {
        entry.imploded = true;
        entry.codedLiterals = value == "ascii";
    } else if (name == "dict" && (value == "1024" || value == "2048" || value == "4096")) {
        entry.dictionarySize = static_cast<unsigned>(std::stoul(value));
        // Kept apart from the size, because an explicit dict=4096 equals the default and
        // CheckEntry could not tell that it was given.
        dictionaryGiven = true;
    } else if (word == "always") {
        entry.condition = Condition::Always;
    } else if (word == "if-missing") {
        entry.condition = Condition::IfMissing;
    } else if (word == "if-older") {
        entry.condition = Condition::IfOlder;
    } else if (word == "no-crc") {
        entry.checkCrc = false;
    } else if (name == "checkwin" && ReadCheckWin(value, entry.checkWin)) {
    } else if (name == "as" && equals != std::string::npos) {
        entry.distributionName = value;
    } else {
        problem = "unknown option \"" + word + "\"";
        return false;
    }
    return true;
}

bool ReadSource(const std::string& word, Entry& entry, std::string& problem)
{
    if (word == "<install>") {
        entry.kind = SourceKind::Installer;
    } else if (word == "<script>") {
        // A leading '<' is kept for the two special sources, so a misspelt one is reported instead
        // of being looked for as a file.
        entry.kind = SourceKind::Script;
    } else if (word.empty() || word.front() == '<') {
        problem = "source \"" + word + "\": a file, <install> or <script>";
        return false;
    }
    entry.source = word;
    return true;
}

// The name in the distribution of an entry whose manifest gives none.
std::string DefaultDistributionName(const Entry& entry)
{
    if (entry.kind == SourceKind::Installer)
        return "install";
    if (entry.kind == SourceKind::Script)
        return "INSTALL.INF";
    std::string base = entry.destinationFile;
    return entry.imploded ? CompressedName(base) : base;
}

// Runs after the options have been read, because its rules combine them and their order on the
// line is free. It also completes the entry by settling distributionName.
bool CheckEntry(Entry& entry, bool dictionaryGiven, std::string& problem)
{
    if (entry.destinationFile.size() > kDestFileChars || !IsPlainFileName(entry.destinationFile)) {
        problem = "destination file \"" + entry.destinationFile +
                  "\": a DOS file name of at most 15 characters";
        return false;
    }
    if (dictionaryGiven && !entry.imploded) {
        problem = "dict= is an option of implode";
        return false;
    }
    if (entry.kind == SourceKind::Script && entry.imploded) {
        problem = "<script> is copied as it is; it cannot be imploded";
        return false;
    }
    // The default is filled in before the reserved names are tested, so a product file with
    // DESTFILE INSTALL and no as= is refused too. Imploded, it becomes INSTALL._ and passes.
    if (entry.distributionName.empty())
        entry.distributionName = DefaultDistributionName(entry);
    // The installer and the script own their names in any case: a DOS drive serving the
    // distribution has one file for both spellings, and the script written last would
    // replace a program of that name. The owner's entry takes the spelling mkdist writes.
    const std::string lower = plat::AsciiLower(entry.distributionName);
    const bool installerName = lower == "install";
    const bool scriptName = lower == "install.inf";
    if (lower == kDialogHostName) {
        problem = "\"" + entry.distributionName +
                  "\" is the name of the dialog host that the distribution carries beside install; give the entry "
                  "another with as=NAME";
        return false;
    }
    if ((installerName && entry.kind != SourceKind::Installer) || (scriptName && entry.kind != SourceKind::Script)) {
        problem = "\"" + entry.distributionName +
                  "\" is the installer's own name or its script's in the distribution; give the entry another with as=NAME";
        return false;
    }
    // Only the owner of the name gets this far, so as=INSTALL on the installer's entry is stored
    // as "install".
    if (installerName || scriptName)
        entry.distributionName = DefaultDistributionName(entry);
    if (!IsPlainFileName(entry.distributionName) || entry.distributionName.size() > kScriptValueChars) {
        problem = "name in the distribution \"" + entry.distributionName + "\": a plain file name";
        return false;
    }
    return true;
}

// "file SOURCE DESTFILE DESTPATH [OPTION...]" or "netfile SOURCE DESTFILE [OPTION...]".
bool ReadFileLine(const std::vector<std::string>& words, Section section, Entry& entry,
                  std::string& problem)
{
    // Counts the words before the options, the directive included: file has a DESTPATH and netfile
    // has none, so options start at index 4 or 3.
    const size_t fixed = section == Section::Files ? 4 : 3;
    if (words.size() < fixed) {
        problem = section == Section::Files ? "usage: file SOURCE DESTFILE DESTPATH [OPTION...]"
                                            : "usage: netfile SOURCE DESTFILE [OPTION...]";
        return false;
    }
    entry.section = section;
    if (!ReadSource(words[1], entry, problem))
        return false;
    entry.destinationFile = words[2];
    if (section == Section::Files && !ReadDestinationPath(words[3], entry.destinationPath, problem))
        return false;
    bool dictionaryGiven = false;
    for (size_t index = fixed; index < words.size(); ++index) {
        if (!ReadOption(words[index], entry, dictionaryGiven, problem))
            return false;
    }
    return CheckEntry(entry, dictionaryGiven, problem);
}

// The product name is the rest of the line after the word, blanks inside kept.
bool ReadProduct(const std::string& line, Manifest& manifest, std::string& problem)
{
    size_t start = line.find_first_of(" \t");
    // With nothing after the word, start ends up at the line's size or at npos; both give an empty
    // name, which IsExactValue refuses.
    start = start == std::string::npos ? line.size() : line.find_first_not_of(" \t", start);
    std::string name = start == std::string::npos ? std::string() : line.substr(start);
    while (!name.empty() && plat::IsSpaceOrTab(name.back()))
        name.pop_back();
    if (!IsExactValue(name) || name.size() > kProductChars) {
        problem = "product: a name of 1 to 1023 characters, without control characters or outer quotes";
        return false;
    }
    manifest.productName = name;
    return true;
}

bool ReadLine(std::string line, Manifest& manifest, std::string& problem)
{
    // getline splits at '\n' only, so a line from a DOS text file still ends in '\r', which would
    // otherwise stick to its last word.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::vector<std::string> words;
    if (!SplitWords(line, words)) {
        problem = "a quote is not closed";
        return false;
    }
    // The first word may be empty when written as "". Index 0 of an empty string is a NUL
    // character, so the test is valid and the line is reported as an unknown directive.
    if (words.empty() || words[0][0] == '#')
        return true;
    if (words[0] == "product")
        return ReadProduct(line, manifest, problem);
    if (words[0] == "file" || words[0] == "netfile") {
        Entry entry;
        Section section = words[0] == "file" ? Section::Files : Section::NetFiles;
        if (!ReadFileLine(words, section, entry, problem))
            return false;
        // Appended only once the whole line has passed, so a refused line leaves no entry behind.
        manifest.entries.push_back(entry);
        return true;
    }
    problem = "unknown directive \"" + words[0] + "\" (product, file or netfile)";
    return false;
}

// Two entries may not write one distribution file, whatever the letter case.
bool CheckUnique(const Manifest& manifest, std::string& problem, int& line)
{
    for (size_t first = 0; first < manifest.entries.size(); ++first) {
        for (size_t second = first + 1; second < manifest.entries.size(); ++second) {
            const Entry& a = manifest.entries[first];
            const Entry& b = manifest.entries[second];
            // Two entries of the installer or of the script under one name share its file.
            bool sameFile = a.kind == b.kind && a.kind != SourceKind::File &&
                            a.distributionName == b.distributionName;
            if (!sameFile && plat::AsciiLower(a.distributionName) == plat::AsciiLower(b.distributionName)) {
                problem = "\"" + b.distributionName + "\" is already in the distribution (line " +
                          std::to_string(a.line) + ")";
                line = b.line;
                return false;
            }
        }
    }
    return true;
}

}

uint16_t MethodWord(const Entry& entry)
{
    // Bit 0 is implode, the condition starts at bit 4, and 0x100 turns the CRC check off. An
    // imploded if-older entry with no-crc gives 1 | 0x20 | 0x100 = 0x121.
    uint16_t word = entry.imploded ? 1 : 0;
    word = static_cast<uint16_t>(word | (static_cast<unsigned>(entry.condition) << 4));
    if (!entry.checkCrc)
        word = static_cast<uint16_t>(word | 0x100);
    return word;
}

std::string CompressedName(const std::string& name)
{
    // The last dot counts: "libvlmdef.so.1" has the one-character extension "1" and becomes
    // "libvlmdef.so.1_".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + "._";
    // An extension of three or more characters keeps its first two, so "PAGE.HTML" becomes
    // "PAGE.HT_"; a shorter one just gains the underscore, as "MAIN.C" becomes "MAIN.C_".
    // Different sources can thus meet in one name, which CheckUnique reports.
    if (name.size() - dot - 1 >= 3)
        return name.substr(0, dot + 3) + "_";
    return name + "_";
}

bool ParseManifest(const std::string& text, const std::string& name, Manifest& manifest,
                   std::string& problem)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.find('\0') != std::string::npos) {
            problem = name + ":" + std::to_string(number) + ": a NUL byte";
            return false;
        }
        // Comment, blank and product lines add no entry; comparing the counts keeps such a line
        // from overwriting the line number of the entry before it.
        size_t before = manifest.entries.size();
        if (!ReadLine(line, manifest, problem)) {
            problem = name + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        if (manifest.entries.size() > before)
            manifest.entries.back().line = number;
    }
    int duplicate = 0;
    // Has to follow the loop, since its message quotes the line numbers that the loop stores in
    // the entries.
    if (!CheckUnique(manifest, problem, duplicate)) {
        problem = name + ":" + std::to_string(duplicate) + ": " + problem;
        return false;
    }
    return true;
}

bool ReadManifest(const std::string& path, Manifest& manifest, std::string& problem)
{
    // Binary mode hands the bytes over unchanged, so the handling of line ends stays in ReadLine.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        problem = path + ": read error";
        return false;
    }
    return ParseManifest(text.str(), path, manifest, problem);
}

}
