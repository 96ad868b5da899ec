#pragma once

#include "domain/models/mushaf_layout.h"
#include "engine/completer.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QuranRepository;
class QuranFontLoader;
class QPushButton;
class QSvgRenderer;

// One mushaf page laid out line by line from the content pack: words in the
// page's own font once it is registered, else in TanzilHafs; surah headers and
// the basmala on the empty lines above a surah; the recited verse and word coloured.
class MushafTextPage final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> highlightVerseKey;
        std::optional<int> highlightWordPosition;
        bool isCurrent = false;
        bool continuous = false;
        bool tappable = false;
        std::function<void(const QString& verseKey)> onVerseTap;
    };

    MushafTextPage(int page, Options options, QWidget* parent = nullptr);
    ~MushafTextPage() override;

    int page() const { return _pageNumber; }
    // Rebuilding with new options: highlight, current flag (which locks the font) and taps.
    void setOptions(Options options);
    const Options& options() const { return _options; }
    // The verse to colour ("s:a"); an empty key clears it.
    void setHighlightedVerse(const QString& verseKey);
    // Whether a surah's header shows its name drawing (else the name in text).
    bool hasSurahNameGlyph(int surah) const { return _surahGlyphs.contains(surah); }

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    bool fontReady() const { return _fontReady; }
    const QList<mushaf::Row>& rows() const { return _rows; }
    void retry();

    // The type size for a page box of `width` x `height` (already inside the insets),
    // the same for every page.
    static double typeSize(double width, double height, bool continuous);
    // The rows as drawn now: kind, box in the widget and the pixel size their text is
    // drawn at (the type size for headers and empty rows). Rows outside a short page's
    // text are left out.
    struct DrawnRow {
        mushaf::Row::Kind kind;
        QRectF box;
        double pixelSize;
    };
    QList<DrawnRow> drawnRows();
    // The Arabic name its header shows, once the surah list is read.
    QString surahName(int surah) const { return _surahNames.value(surah); }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return _options.continuous; }

    // Loads the page's own font when its words carry glyph codes for it (without them
    // there is nothing to draw in it); true once it is registered.
    static QCoro::Task<bool> loadPageFont(
        std::shared_ptr<QuranRepository> repo, std::shared_ptr<QuranFontLoader> fonts, int page);
    int heightForWidth(int width) const override;

signals:
    // A tap that picked no ayah (the continuous strip toggles the bars with it).
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct LineLayout;
    QCoro::Task<> _load();
    QCoro::Task<> _prepareFont(Completer<void> budget);
    QCoro::Task<> _loadSurahGlyph(int surah);
    QCoro::Task<> _loadSurahNames();
    void _setPage(const QuranPage& page);
    void _relayout();
    void _shape(int wordPixels, int basmalaPixels, bool dark);
    void _invalidate();
    std::optional<QString> _verseAt(QPoint point) const;

    int _pageNumber;
    Options _options;
    std::shared_ptr<QuranRepository> _repo;
    std::shared_ptr<QuranFontLoader> _fonts;
    std::optional<QuranPage> _page;
    QList<mushaf::Row> _rows;
    bool _loading = true;
    bool _fontReady = false;
    bool _fontLocked = false;
    std::optional<QString> _error;
    QPushButton* _retryButton = nullptr;
    std::vector<std::unique_ptr<LineLayout>> _lines;
    QSize _laidOutFor;
    // What the lines were shaped for; a resize that keeps the type size only re-places them.
    struct ShapeKey {
        int wordPixels = 0;
        int basmalaPixels = 0;
        bool dark = false;
        bool operator==(const ShapeKey&) const = default;
    };
    std::optional<ShapeKey> _shapedFor;
    QHash<int, std::shared_ptr<QSvgRenderer>> _surahGlyphs;
    QHash<int, QString> _surahNames;
    double _typeSize = 16;
    double _bannerTop = 0;
};
