/*
 * Starts the Qt editor and registers the program with the user's desktop. RunEditor calls
 * PrepareWebEngine before the QApplication exists and passes the --resources option, the working
 * folder, the site's folder and the shipped folders to FindResourceFolder. It then opens the given
 * site, or asks for a new one, before it shows the window. RegisterForUser writes a desktop entry,
 * a MIME package and a 128-pixel icon under the XDG data folder. It draws the icon with a
 * short-lived QGuiApplication, then asks the desktop tools to refresh their caches.
 */
#include "editor/EditorApp.h"

#include <QApplication>
#include <QPixmap>
#include <cstdlib>

#include "editor/MainWindow.h"
#include "editor/Pictures.h"
#include "editor/PreviewPane.h"
#include "editor/ResourceFiles.h"
#include "platform/FileIo.h"

namespace folio {

namespace fs = std::filesystem;

int RunEditor(int& argc, char** argv, const EditorOptions& options) {
    PrepareWebEngine();
    QApplication app(argc, argv);
    // The organization and application names decide where a default-constructed QSettings reads
    // and writes, such as the Find pane's remembered options.
    QApplication::setOrganizationName(QStringLiteral("Folio32"));
    QApplication::setApplicationName(QStringLiteral("Folio32"));
    QApplication::setWindowIcon(ProgramIcon());

    // Errors go into ec and are not checked: on failure current_path and absolute give an empty
    // path, and the resource search goes on with the other candidates.
    std::error_code ec;
    ResourceCandidates candidates{options.resources, fs::current_path(ec), std::nullopt,
                                  options.shipped};
    if (options.site) candidates.siteDocument = fs::absolute(*options.site, ec);
    MainWindow window(FindResourceFolder(candidates));
    // A site that cannot be opened ends the program with status 1 before any window shows; a false
    // from NewSite ends it with status 0.
    if (options.site) {
        if (!window.OpenSite(*options.site)) return 1;
    } else if (!window.NewSite()) {
        return 0;
    }
    window.show();
    return QApplication::exec();
}

std::vector<fs::path> RegisterForUser(const fs::path& program, std::string& error) {
    // XDG_DATA_HOME is used only when set and not empty, else $HOME/.local/share; for example
    // HOME=/home/a gives /home/a/.local/share/applications/folio32.desktop.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path data;
    if (xdg && *xdg) {
        data = xdg;
    } else if (home && *home) {
        data = fs::path(home) / ".local" / "share";
    } else {
        error = "neither XDG_DATA_HOME nor HOME is set";
        return {};
    }
    std::vector<fs::path> written;
    std::error_code ec;
    // Desktop files are read with LF line ends: written as bytes, not in text mode.
    auto write = [&](const fs::path& path, const std::string& text) {
        // The create_directories error lands in ec and is not checked; only WriteWholeFile's
        // result decides whether the lambda fails.
        fs::create_directories(path.parent_path(), ec);
        if (!WriteWholeFile(path, text, error)) return false;
        written.push_back(path);
        return true;
    };
    const fs::path desktop = data / "applications" / "folio32.desktop";
    const fs::path mime = data / "mime" / "packages" / "folio32.xml";
    // The || stops at the first failed write, so the MIME file is not written when the desktop
    // entry fails; the caller gets the files written so far, with error set.
    if (!write(desktop,
               "[Desktop Entry]\nType=Application\nName=Folio32\n"
               "GenericName=Web site builder\n"
               "Comment=Build web sites as a tree of pages, sections and links\n"
               "Exec=\"" +
                   program.string() +
                   "\" %f\nIcon=folio32\n"
                   "MimeType=application/x-folio32-document;\n"
                   "Categories=Development;WebDevelopment;\nTerminal=false\n") ||
        !write(mime,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"application/x-folio32-document\">\n"
               "    <comment>Folio Document</comment>\n"
               "    <glob pattern=\"*.fol\" case-sensitive=\"false\"/>\n"
               "  </mime-type>\n</mime-info>\n")) {
        return written;
    }
    // The icon, drawn as the window's.
    {
        int argc = 1;
        char name[] = "folio32";
        char* argv[] = {name, nullptr};
        // The offscreen platform lets the QGuiApplication start without a display; a platform the
        // user already set in QT_QPA_PLATFORM is kept.
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()
                                       ? QByteArray("offscreen")
                                       : qgetenv("QT_QPA_PLATFORM"));
        // The icon is rendered into a pixmap, which needs a QGuiApplication; this one exists only
        // inside the block.
        QGuiApplication app(argc, argv);
        const fs::path icon = data / "icons" / "hicolor" / "128x128" / "apps" / "folio32.png";
        fs::create_directories(icon.parent_path(), ec);
        if (!ProgramIcon().pixmap(128, 128).save(QString::fromStdString(icon.string()), "PNG")) {
            error = "cannot write " + icon.string();
            return written;
        }
        written.push_back(icon);
    }
    // Tell the desktop, when its tools are there; without them the files take effect at the
    // next login.
    const std::string quiet = " >/dev/null 2>&1";
    for (const std::string& command :
         {"update-mime-database '" + (data / "mime").string() + "'" + quiet,
          "update-desktop-database '" + (data / "applications").string() + "'" + quiet}) {
        // The exit status only decides to move on: both commands always run and neither changes
        // the result or error.
        if (std::system(command.c_str()) != 0) continue;  // a missing tool is no failure
    }
    return written;
}

}  // namespace folio
