// The page generator: expands the template of every object of a site, writes one HTML file per
// page into the destination directory and copies the pictures the pages use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "generator/GenFiles.h"
#include "generator/GenerateReporter.h"
#include "generator/MacroTable.h"
#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "site/DocProperties.h"
#include "site/GenerateSettings.h"
#include "site/PageAddress.h"
#include "site/SiteTree.h"

namespace folio {

class PageWriter;

// What lives from program start to exit: the image map counter keeps counting across runs so
// that map names never repeat.
struct GeneratorProgram {
    std::uint32_t mapCounter = 0;
};

enum class GenerateResult { Done, Aborted };

// What a run did to each file of the destination, or would do in a dry run.
enum class FileChange { New, Changed, Unchanged };
struct FileReport {
    std::string path;  // as the log names it
    FileChange change;
    bool picture;
};
struct RunStats {
    int pagesWritten = 0;  // created or replaced
    int pagesUnchanged = 0;
    int picturesCopied = 0;
    int picturesUnchanged = 0;
    int pagesFailed = 0;     // could not be written (the run stops at the first)
    int picturesFailed = 0;  // could not be written; a picture missing at its source is not one
    // Pages whose own template could not be read: their files hold nothing.
    int pagesEmpty = 0;
    // The template files that could not be read (missing or refused), each once, in the order
    // the run met them. A run with any did not make the pages the site describes.
    std::vector<std::string> unreadTemplates;
    std::vector<FileReport> files;  // in the order of the run
};

// What a run's unread templates did to its pages, for a summary ("6 pages empty: their
// templates could not be read from FOLDER", `folder` as the reader knows the resource folder);
// empty when every template was read.
std::string UnreadTemplatesText(const RunStats& stats, std::string_view folder);

inline constexpr const char* kGeneratorName = "Folio32 0.4b";

// The longest page path the generator writes (the original's buffer held 264 characters with
// the terminating zero) and the longest path of a copied picture (260 with the zero).
inline constexpr std::size_t kMaxPagePath = 263;
inline constexpr std::size_t kMaxCopyPath = 259;

// How deeply paragraphs and links may nest below their page before they are left out: every
// level is a nested template expansion.
inline constexpr int kMaxNesting = 200;

// The two pictures every run copies.
inline constexpr const char* kFixedPictures[] = {"images\\folio32.jpg", "images\\bluerib.gif"};

// The two texts of an object that a run can be given in place of the stored ones.
enum class NodeField : std::uint8_t { Title, Text };

// A text that a run reads instead of an object's stored title or body text: what the editor's
// preview shows of the typing not yet stored. The site itself stays as it is.
struct TextOverlay {
    const SiteItem* item = nullptr;
    NodeField field = NodeField::Title;
    std::string_view text;
};

// Everything a run reads and reports to. The references must outlive the generator.
struct GenerateEnv {
    const SiteTree& tree;
    const CDocProperties& properties;
    const CGenerateDlg& settings;
    const GenFiles& files;
    GenerateReporter& reporter;
    MessageSink& messages;
    GeneratorProgram& program;
    // Texts read in place of the stored ones; a generation has none.
    std::span<const TextOverlay> overlay = {};
};

// One step of a compiled template: what the reading of the template file decides once per run,
// in the order of the file. Text, log lines and bracket contents are copied out of the file.
struct TemplateStep {
    enum Kind : std::uint8_t {
        Text,         // text: literal text
        Log,          // text: a log line (a malformed construct)
        Store,        // m_strValue[index] = text (an assignment that computes nothing)
        Assign,       // m_strValue[index] = text, then the expansion is computed
        IfLevel,      // level <= the object's level, else go on at skipTo
        IfMoreLinks,  // the next sibling is not a link, else go on at skipTo
        Insert,       // m_strExpand[index]
        Close,        // "</" and m_strExpand[index] without its first character, when not empty
        CloseText,    // text, when m_strExpand[index] is not empty
    };
    Kind kind = Text;
    int index = -1;
    long long level = 0;
    // The first step of the next piece: where a failing conditional goes on.
    std::size_t skipTo = 0;
    std::string text;
};

// A template file as a run uses it: its steps, the size of its literal text (what an object's
// output holds at least, unless a conditional drops some), and the size of the output of the
// object last expanded with it (objects of one template tend to come out alike).
struct CompiledTemplate {
    std::vector<TemplateStep> steps;
    std::size_t textSize = 0;
    std::size_t lastOutput = 0;
};

// What the assignment of a picture macro (LINE, BGIMAGE, BULLET, IMAGE, the three buttons and
// the three banners) does with its value for an object: keeps the expansion, clears it, takes
// the value as raw HTML, or shows a picture file (which the run then looks for and copies).
struct MacroPicture {
    enum Kind : std::uint8_t { Keep, Clear, Raw, File };
    Kind kind = File;
    std::string path;  // File: the picture's path as the site names it; Raw: the HTML
    // File: the path comes from the object's own properties (icon, line image, background),
    // not from the document or the template.
    bool fromObject = false;
};

class PageGenerator {
  public:
    explicit PageGenerator(GenerateEnv env);

    // The "Generate" button: the whole run. Reports to the reporter and the message sink.
    GenerateResult OnDogenerte();

    // Starts a run: empties the log, the copy list and the home link list and takes the pages'
    // addresses (the file extension and lowercase setting). OnDogenerte calls it; tests call it
    // before the parts.
    void BeginRun();

    // Expands one object's template. Never null.
    std::unique_ptr<CMacroTable> CreateNode(const SiteItem* item, int depth = 0);
    // Writes one page file. False when it cannot be created (after the message box).
    bool CreatePage(const SiteItem* item);
    // The bytes CreatePage writes for a page, made in memory and written nowhere: what a
    // preview shows. The run must have begun.
    std::string PageBytes(const SiteItem* item);

    // An object's title and body text as the run reads them: the overlay's where it has one
    // for the object, else the stored ones; empty for no object.
    std::string_view TitleOf(const SiteItem* item) const { return FieldOf(item, NodeField::Title); }
    std::string_view TextOf(const SiteItem* item) const { return FieldOf(item, NodeField::Text); }

    // Tree helpers.
    std::string GetTag(const SiteItem* item) const { return address_.Tag(item); }
    // The tag appended to `out`: what an expansion builds its strings from, so that no tag is
    // copied on its way there.
    void AppendTag(std::string& out, const SiteItem* item) const { address_.AppendTag(out, item); }
    static const SiteItem* GetPageItem(const SiteItem* item);
    static int GetLevel(const SiteItem* item);
    static bool HasSubPages(const SiteItem* item);
    // The same answers, remembered for the run: what a deep site asks again and again is
    // found once, so that no object costs a walk up to the root.
    const SiteItem* PageOf(const SiteItem* item) const;
    int LevelOf(const SiteItem* item) const;
    // Whether an object lies at least `level` levels below the top. The small levels that
    // templates test are answered by a short walk up, so that a page expanded alone (a
    // preview) costs nothing for the depth it lies at.
    bool LevelAtLeast(const SiteItem* item, long long level) const;
    // tag of the page + extension + "#" + tag of the item.
    std::string GetTarget(const SiteItem* item) const;
    void AppendTarget(std::string& out, const SiteItem* item) const;
    // The page file: destination, one backslash, tag, extension.
    std::string PageFileName(const SiteItem* item) const;

    std::string ConvertText(std::string_view text, bool cutLastWord, bool withMacros) const;
    // The same appended to `out`, which keeps what it holds.
    void AppendConverted(std::string& out, std::string_view text, bool cutLastWord,
                         bool withMacros) const;
    std::string BuildContents(int levels, std::string_view pageLabel,
                              std::string_view paragraphLabel, std::string_view linkLabel) const;

    // The copy list, in first-use order; each path only once (compared exactly).
    void AddToCopyList(std::string_view path);
    const std::vector<std::string>& CopyEntries() const { return copyList_; }
    // The list as the original kept it: "[" + path + "]" per entry.
    std::string CopyListText() const;
    void CopyImageFiles(std::string_view destDir);
    // The pictures of the resource pictures folder that a body text names (<IMG SRC="logo.gif">),
    // noted as a run expands the texts. They go on the copy list after the last page, each that
    // the resources hold: a name that names none is the author's own file, and the run leaves it
    // to them rather than logging it as missing.
    void NoteBodyPictures(std::string_view text);
    void AddBodyPicturesToCopyList();

    // The file name of a picture path (after the last "\", or "/" when the path holds no ":"),
    // lowercased when the lowercase setting is on.
    std::string StripPath(std::string_view path) const;
    // The same for an image map's target, which only a "\" cuts (it may be an address).
    std::string StripMapTarget(std::string_view target) const;

    // Image maps and pictures.
    bool ReadImageMap(std::string& picture, std::string& expansion, std::string& mapAttr);
    // The size attribute of a GIF picture (empty for others), kept for the run.
    const std::string& GetGifSizeAttr(std::string_view path);

    // A dry run expands everything and logs as a real run does, but writes and copies nothing;
    // its stats say what a real run would have done.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    // Lists every file of the run in Stats().files, as a dry run does (publishing sends them).
    void SetListFiles(bool list) { listFiles_ = list; }
    const RunStats& Stats() const { return stats_; }

    const std::string& Log() const { return log_; }
    const std::string& HomeLinks() const { return homeLinks_; }
    // Where this run writes each page and how its pages name one another.
    const PageAddress& Address() const { return address_; }
    bool Accessible() const { return accessible_; }

  private:
    struct Expansion;  // the state of one CreateNode

    std::string_view FieldOf(const SiteItem* item, NodeField field) const {
        for (const TextOverlay& laid : env_.overlay) {
            if (laid.item == item && laid.field == field) return laid.text;
        }
        const CNode* node = item ? item->Node() : nullptr;
        if (!node) return {};
        return field == NodeField::Title ? node->m_strName : node->m_strText;
    }

    static std::string ContentsLabel(std::int32_t kind, int levels, std::string_view page,
                                     std::string_view paragraph, std::string_view link,
                                     bool& listed);
    void AppendContentsEntry(std::string& out, const SiteItem* x, std::int32_t kind,
                             std::string_view label) const;
    std::string BuildListedContents(int levels, std::string_view pageLabel,
                                    std::string_view paragraphLabel,
                                    std::string_view linkLabel) const;
    void AppendLog(std::string_view text) {
        log_ += text;
        log_ += "\r\n";
    }
    // A text file of this run (template or image map), read once; null when it cannot be read.
    const std::string* CachedText(const std::string& fileName);
    // A template file of this run, read and compiled once; null when it cannot be read.
    CompiledTemplate* Compiled(const std::string& fileName);
    // Takes back a table CreateNode made, emptied, for the next CreateNode: its strings keep
    // their room, so that an expansion does not allocate them anew for every object.
    void Recycle(std::unique_ptr<CMacroTable> table);
    void RunSteps(Expansion& x, CompiledTemplate& compiled);
    void Expand(Expansion& x, int index);
    void ExpandSingleFile(Expansion& x, int index);
    void ExpandPicture(Expansion& x, int index);
    void ExpandLinks(Expansion& x);
    // A message box of an object's expansion; none after a page made on the writer's thread
    // failed, since a run stops at that page before it expands the next.
    void ShowExpansionMessage(const std::string& text, std::string_view caption);
    // When the resource name rule refuses `path`, says so once a run, naming the first object
    // that uses it (`what`: "template", "picture"). Nothing else changes: every read of the name
    // fails as for a missing file, and the run goes on as it does for one.
    void ReportRefusedName(const SiteItem* item, std::string_view path, const char* what);
    void FinishRun(GenerateResult result);
    // The abort path: the fatal error message, then the end of the run.
    GenerateResult Abort();
    void Count(std::string path, FileChange change, bool picture);
    // CreatePage, with the file made by `writer` (when given) while the next pages are
    // expanded: false also when a page handed to it before failed (after its message box).
    bool CreatePage(const SiteItem* item, PageWriter* writer);
    // Waits for every page handed to `writer` and counts them; false, after the message box,
    // when one failed. The log is then cut back to where that page failed, as if the run had
    // stopped there.
    bool TakeWrittenPages(PageWriter& writer);
    // A page that could not be made: counted, its box shown; false.
    bool PageFailed(const std::string& text);
    // Counts a finished page; false, after the message box, when it failed.
    bool PageFinished(std::string fileName, WriteOutcome outcome, const std::string& error);
    // Waits for the listing of the page directory, when one is under way.
    void AwaitListing();
    // GenFiles::MapForWrite of a page file, with the page directory looked up once per run.
    std::optional<std::filesystem::path> MapPageForWrite(std::string_view fileName);

    GenerateEnv env_;
    std::string log_;
    std::string templateFile_;  // the template file of the object being expanded
    std::vector<std::string> copyList_;
    // Tables of strings searched by a view, without making a string of it first.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> copySet_;
    // Whether this run notes the pictures of the body texts (a generation does, a preview not),
    // and those noted, in first-use order.
    bool notesBodyPictures_ = false;
    std::vector<std::string> bodyPictures_;
    std::unordered_set<std::string, TextHash, std::equal_to<>> bodyPictureSet_;
    std::string homeLinks_;
    PageAddress address_;
    bool accessible_ = false;
    bool dryRun_ = false;
    bool listFiles_ = false;
    RunStats stats_;
    // The template and image map files of this run, read once: the text, or nothing for a file
    // that could not be read. Every use still logs and reports as if the file were read anew.
    std::unordered_map<std::string, std::optional<std::string>> texts_;
    // The template files of this run, compiled: the steps, or nothing for a file that could not
    // be read. Every object still logs and reports as if its template were read and parsed anew.
    std::unordered_map<std::string, std::optional<CompiledTemplate>> templates_;
    // The level and page of the objects asked about in this run.
    struct Placement {
        int level;
        const SiteItem* page;
    };
    const Placement& Place(const SiteItem* item) const;
    mutable std::unordered_map<const SiteItem*, Placement> placements_;
    mutable const SiteItem* lastPlaced_ = nullptr;  // the last object asked about, and its entry
    mutable const Placement* lastPlacement_ = nullptr;
    // The refused resource names this run has reported.
    std::unordered_set<std::string, TextHash, std::equal_to<>> refusedNames_;
    // The size attributes of the GIF pictures of this run, by path.
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> gifSizes_;
    // What a picture macro of the object being expanded does: kept from one to the next, so
    // that its path is built in place.
    MacroPicture picture_;
    // The page directory of this run as written in page paths, and its host path as text, ending
    // in a separator unless empty.
    std::string destKey_;
    std::optional<std::string> destHost_;
    // The names in the page directory when the run began, and whether it took a page already:
    // what spares a page that exists a failed exclusive create, and each page a check of the
    // directory.
    std::unordered_set<std::string> destNames_;
    bool destWritable_ = false;
    // The listing of the page directory that fills destNames_, under way on a thread of its own.
    std::future<void> listing_;
    // The pages handed to a PageWriter and not yet counted: the file name, and the length of
    // the log before and after the page's expansion.
    struct PendingPage {
        std::string fileName;
        std::size_t logBefore;
        std::size_t logAfter;
    };
    std::deque<PendingPage> pendingPages_;
    PageWriter* writer_ = nullptr;  // the run's, while it makes its pages
    static constexpr std::size_t kSpareTables = 16;
    std::vector<std::unique_ptr<CMacroTable>> spareTables_;
};

// A resource name of a site in its folder ("images" and "logo.gif" give "images\logo.gif"). A
// name that begins with a separator is taken as a path of its own, as a line image's always
// was, so that the resource name rule refuses it (ResourceNames.h) wherever it is looked up.
void AppendResourcePath(std::string& out, std::string_view folder, std::string_view name);

// The template file of an object: "templates\\" + its template name + the suffix of its kind.
const char* TemplateSuffix(std::int32_t type);
std::string TemplateFileName(const CNode& node);
void AppendTemplateFileName(std::string& out, const CNode& node);
// The steps of a template file's text, as every run compiles it.
std::vector<TemplateStep> CompileTemplate(std::string_view text);

// Whether a macro is one of the ten picture macros (see MacroPicture).
bool IsPictureMacro(int index);
MacroPicture PictureOfAssignment(int index, std::string_view value, const CNode& node,
                                 const CDocProperties& doc);
// The same into `result`, whose string keeps its storage.
void PictureOfAssignment(int index, std::string_view value, const CNode& node,
                         const CDocProperties& doc, MacroPicture& result);

// One line of an image map file, as the generator reads it (pieces of at most 511 characters,
// each cut at its first line feed).
struct ImageMapLine {
    // Folder: "#$PATH:", text is the folder; Picture: "#$GIF:", text is the file name; Rect: a
    // usable "rect" line, fields[1] the target and fields[2..3] the corners; Skipped: any other
    // line, which the generator passes over (text is the whole line).
    enum Kind : std::uint8_t { Folder, Picture, Rect, Skipped };
    Kind kind = Skipped;
    std::string_view text;
    std::array<std::string_view, 4> fields{};
    std::size_t fieldCount = 0;
};
std::vector<ImageMapLine> ReadImageMapLines(std::string_view text);

// A title as the text alternative of a picture: its tags left out, double quotes written as
// references and line breaks as spaces. Entities the title holds stay as they are.
std::string AltAttributeText(std::string_view html);

// The six national letters written as entities; every other byte unchanged.
std::string HtmlEntities(std::string_view text);
// The message for a page whose tag is no file name; control characters show as \xNN.
std::string NotAFileNameMessage(std::string_view fileName, std::string_view tag);
// The message for a page whose path is longer than kMaxPagePath.
std::string PagePathTooLongMessage(std::string_view fileName);

// A page's bytes as they go into its file: entities, and each LF as CR LF.
std::string HtmlPageBytes(std::string_view text);

}  // namespace folio
