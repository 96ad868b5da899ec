#include "ui/core/theme/app_fonts.h"

#include "engine/font_files.h"
#include "platform/paths/app_paths.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

namespace {

// Faces the designs name that are not shipped, and the shipped face drawn instead.
void installSubstitutions()
{
    QFont::insertSubstitution(AppFonts::reemKufi, QStringLiteral("Reem Kufi"));
    QFont::insertSubstitution(AppFonts::tanzilHafs, AppFonts::amiri);
    QFont::insertSubstitution(QStringLiteral("Helvetica Neue"), AppFonts::inter);
}

} // namespace

QStringList AppFonts::registerAll()
{
    static QStringList families;
    static bool done = false;
    if (done)
        return families;
    // Set before the work starts, so a font that fails to load is not tried again by a later call.
    done = true;

    QDirIterator it(AppPaths::assets() + QStringLiteral("/fonts"),
        {QStringLiteral("*.otf"), QStringLiteral("*.ttf"), QStringLiteral("*.woff2"), QStringLiteral("*.woff")},
        QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // Directory iteration has no guaranteed order; sorting makes registration repeatable.
    files.sort();
    for (const QString& file : files) {
        // The host registered its popover's faces already.
        const int id = registerFontFileOnce(file);
        if (id < 0) {
            qWarning().noquote() << "Font not loaded:" << file;
            continue;
        }
        families << QFontDatabase::applicationFontFamilies(id);
    }
    // Several files, such as different weights, can report one family.
    families.removeDuplicates();
    families.sort();
    installSubstitutions();
    return families;
}
