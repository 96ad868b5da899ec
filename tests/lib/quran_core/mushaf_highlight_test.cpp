// The recited verse recoloured inside a page drawing: which groups count,
// where a group ends, and what is rewritten inside it.
#include "ui/features/quran/views/mushaf/mushaf_drawing_page.h"

#include <gtest/gtest.h>

namespace {

// A word group of the drawing for `aya` of surah 2.
QString verseWord(int word, const char* aya, const QString& content)
{
    // The order id, data-surah, data-aya matters: a case below shows that a group with these
    // attributes in another order is not recoloured. The aya is passed as text because the drawing
    // pads it to three digits, as in "005".
    return QStringLiteral(R"(<g id="md-word-%1" data-surah="002" data-aya="%2">)").arg(word).arg(QLatin1String(aya)) + content
        + QStringLiteral("</g>");
}

// The closing part is exactly ten characters, four for the group and six for the svg. The cases
// that call chopped(10) rely on that to cut both tags off.
QString wrapInDrawing(const QString& body)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 9 9"><g class="page">)") + body
        + QStringLiteral("</g></svg>");
}

// Each case pairs a drawing and a key with the full expected drawing, so a change outside the
// verse's groups fails as well as a missing one inside.
TEST(MushafHighlightTest, RecoloursOnlyTheVersesGroups)
{
    // The whole attribute, not just the colour. It takes the place of an existing colour fill, or
    // goes right after the tag name of a path that has none. arg() replaces every %1 in a text, so
    // one call colours all the paths of an expected drawing.
    const QString green = QStringLiteral(R"(fill="#00C853")");
    struct Case {
        const char* name;
        QString svg;
        std::optional<QString> key;
        QString expected;
    };
    // Path C comes after two nested groups have closed, so it is reached only if the search for
    // the group's end counts nesting. Its fill "abc" counts as a colour without a hash sign, while
    // "none" and the seven digits of "#1234567" in the next case do not.
    const QString nested = verseWord(1, "255",
        QStringLiteral(R"(<g transform="x"><path d="A" fill="#123456"/><g><path d="B"/></g></g><path d="C" fill="abc"/>)"));
    // Verse 254 sits in the same drawing and has to keep its own colour.
    const QString neighbour = verseWord(2, "254", QStringLiteral(R"(<path d="D" fill="#123456"/>)"));
    // Used only behind a drawing whose closing tags were cut off. With those tags still following,
    // the page group's end would be taken for the end of this group.
    const QString unclosedGroup = QStringLiteral(R"(<g id="md-word-4" data-surah="002" data-aya="255"><path d="F"/>)");
    const Case cases[] = {
        { "2:255 nested", wrapInDrawing(nested + neighbour), QStringLiteral("2:255"),
            wrapInDrawing(verseWord(1, "255",
                              QStringLiteral(R"(<g transform="x"><path d="A" %1/><g><path %1 d="B"/></g></g><path d="C" %1/>)").arg(green))
                + neighbour) },
        { "path, no fill; fills that are no colour stay", wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<path d="A"/><path d="B" fill="none"/><rect fill="#1234567"/>)"))),
            QStringLiteral("2:255"),
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<path %1 d="A"/><path d="B" fill="none"/><rect fill="#1234567"/>)").arg(green))) },
        { "<glyph is no group",
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<glyph><path d="A"/></glyph>)"))
                + QStringLiteral(R"(<glyph id="md-word-3" data-surah="002" data-aya="255"><path d="E"/></glyph>)")),
            QStringLiteral("2:255"),
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<glyph><path %1 d="A"/></glyph>)").arg(green))
                + QStringLiteral(R"(<glyph id="md-word-3" data-surah="002" data-aya="255"><path d="E"/></glyph>)")) },
        { "<g/> does not nest", wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<g/><g
/><path d="A"/>)")) + QStringLiteral(R"(<path d="B"/>)")),
            QStringLiteral("2:255"),
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<g/><g
/><path %1 d="A"/>)").arg(green)) + QStringLiteral(R"(<path d="B"/>)")) },
        { "no </g>: that group is skipped, the others still change",
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<path d="A"/>)"))).chopped(10) + unclosedGroup,
            QStringLiteral("2:255"),
            wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<path %1 d="A"/>)").arg(green))).chopped(10) + unclosedGroup },
        { "padding: 2:5 is 002/005", verseWord(1, "005", QStringLiteral(R"(<path d="A"/>)")), QStringLiteral("2:5"),
            verseWord(1, "005", QStringLiteral(R"(<path %1 d="A"/>)").arg(green)) },
        { "attributes out of order", QStringLiteral(R"(<g data-aya="255" data-surah="002" id="md-word-1"><path d="A"/></g>)"),
            QStringLiteral("2:255"), QStringLiteral(R"(<g data-aya="255" data-surah="002" id="md-word-1"><path d="A"/></g>)") },
        { "a self-closing word group", QStringLiteral(R"(<g id="md-word-1" data-surah="002" data-aya="255"/><path d="A"/>)"),
            QStringLiteral("2:255"), QStringLiteral(R"(<g id="md-word-1" data-surah="002" data-aya="255"/><path d="A"/>)") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MushafDrawingPage::_applyHighlight(c.svg, c.key).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(MushafHighlightTest, KeysThatAreNotSurahAndAyahLeaveTheDrawing)
{
    const QString svg = wrapInDrawing(verseWord(1, "255", QStringLiteral(R"(<path d="A"/>)")));
    // No key, one part and three parts are not verse keys. 2:254 is well formed, but this drawing
    // holds no group for it, so the result is the same unchanged text.
    for (const std::optional<QString>& key : { std::optional<QString>(), std::optional<QString>(QStringLiteral("2")),
             std::optional<QString>(QStringLiteral("2:255:1")), std::optional<QString>(QStringLiteral("2:254")) })
        EXPECT_EQ(MushafDrawingPage::_applyHighlight(svg, key), svg) << key.value_or(QStringLiteral("(none)")).toStdString();
}

// The search starts behind an opening tag, as if one group were already open, and returns the
// index where the matching closing tag begins, or -1 if there is none.
TEST(MushafHighlightTest, GroupEnds)
{
    struct Case {
        const char* svg;
        qsizetype end;
    };
    // In "<g>b</g></g>" the inner group closes at 4, so the answer is 8. Self-closing groups add
    // no depth, with or without attributes, and tags that merely start with g, such as glyph or
    // ga, do not count. In "<g>b</g>" the only closing tag belongs to the inner group, and "<g"
    // never ends, so both give -1.
    const Case cases[] = {
        { "a</g>", 1 },
        { "<g>b</g></g>", 8 },
        { "<g/></g>", 4 },
        { "<g a='1' /></g>", 11 },
        { "<glyph></glyph></g>", 15 },
        { "</ga></g>", 5 },
        { "<g>b</g>", -1 },
        { "<g", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MushafDrawingPage::_findGroupEnd(QString::fromLatin1(c.svg), 0), c.end) << c.svg;
}

} // namespace
