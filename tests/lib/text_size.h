#pragma once

#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/desktop_chip.h"
#include "ui/features/desktop/today/today_widgets.h"

#include "support/text_fit.h"

#include <QStringList>

// The window's text size for the life of a test, back to the standard one after.
class TextScaleForTest {
public:
    explicit TextScaleForTest(double scale) { TextStyle::setTextScale(scale); }
    ~TextScaleForTest() { TextStyle::setTextScale(1.0); }
    TextScaleForTest(const TextScaleForTest&) = delete;
    TextScaleForTest& operator=(const TextScaleForTest&) = delete;
};

// The desktop's painted texts under `root` that got less room than their words
// need: chips narrower than their label, texts that elide, lines squeezed shorter
// than their own height (which draws them over their neighbours).
inline QStringList squeezedDesktopTexts(const QWidget* root)
{
    QStringList squeezed;
    for (const DesktopChip* chip : root->findChildren<DesktopChip*>()) {
        if (chip->isVisibleTo(root) && !chip->label().isEmpty() && chip->width() + 1 < chip->sizeHint().width())
            squeezed << QStringLiteral("chip \"%1\": %2 wide for %3").arg(chip->label()).arg(chip->width()).arg(chip->sizeHint().width());
    }
    for (const TodayText* text : root->findChildren<TodayText*>()) {
        if (!text->isVisibleTo(root) || text->text().trimmed().isEmpty())
            continue;
        if (text->fit() != TodayText::Fit::scaleDown && text->width() + 1 < text->sizeHint().width())
            squeezed << QStringLiteral("\"%1\": %2 wide for %3").arg(text->text()).arg(text->width()).arg(text->sizeHint().width());
        if (text->height() + 1 < text->sizeHint().height())
            squeezed << QStringLiteral("\"%1\": %2 high for %3").arg(text->text()).arg(text->height()).arg(text->sizeHint().height());
    }
    return squeezed;
}
