/*
 * Shows a searchable list of surahs, juzs or pages and turns a tapped row into a reading position
 * for the host. Typing, clearing and tab clicks go to the view model; its change signal leads back
 * to _sync, which picks the loading, error or content page and refills the list. A tapped row runs
 * open, which awaits the model's resolver and then calls the host's callback or shows a snack bar.
 * The sheet at the end hosts the browser over its own model, pops the chosen position as a map,
 * and showQuranBrowser reads that map back into a choice.
 */
#include "ui/features/quran/views/widgets/quran_browser.h"

#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_surah_row.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Private-use code points, drawn with the rounded Material Icons font set on the widgets that show
// them; a normal text font has no such glyphs.
constexpr char16_t searchGlyph = 0xE8B6;
constexpr char16_t clearGlyph = 0xE5CD;

// Plain text keeps a title or message that contains markup from being read as HTML. The colour
// goes in through a copy of the label's palette, so its other roles stay as they were.
void styleLabel(QLabel* label, const TextStyle& style)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

// A tab of the browser: semibold on a tint when selected.
class BrowserTab final : public QAbstractButton {
public:
    BrowserTab(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        // The buttons do not exclude each other by themselves: _sync checks the one that matches
        // the model's selected tab and unchecks the others.
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return { 90, 40 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QuranPalette palette = QuranPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.tint());
            // The tint is inset by 2 on each side, so neighbouring tabs keep a gap and the
            // smoothed edge is not cut off by the widget's border.
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
        }
        const TextStyle style = quranStyle(isChecked() ? palette.accentInk() : palette.colors.textSecondary, 13,
            std::nullopt, isChecked() ? 600 : 500);
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The thin bar shown while a tapped row is being resolved.
class ThinProgress final : public QWidget {
public:
    explicit ThinProgress(QWidget* parent) : QWidget(parent) { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QuranPalette::of(this).colors.primary);
    }
};

QLabel* glyphLabel(char16_t glyph, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(AppFonts::materialIconsRound);
    font.setPixelSize(20);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The model is kept as a plain pointer and not owned, so it has to outlive the browser's use of
// it. Colours are read once here and baked into the fonts and palettes; the tabs and the progress
// bar look theirs up again on each paint.
QuranBrowser::QuranBrowser(QuranHomeViewModel* model, OnSelected onSelected, QWidget* parent)
    : QWidget(parent)
    , _model(model)
    , _onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("QuranBrowser"));
    const QuranPalette palette = QuranPalette::of(parent ? parent : this);
    _stack = new QStackedLayout(this);

    _loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new DesktopSpinner(palette.colors.primary, _loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    _stack->addWidget(_loading);

    auto* errorPage = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(errorPage);
    auto* retry = new QPushButton(errorPage);
    retry->setFlat(true);
    _errorButton = retry;
    _errorButton->setObjectName(QStringLiteral("quran-browser-retry"));
    _errorButton->setCursor(Qt::PointingHandCursor);
    _errorButton->setFont(quranStyle(palette.colors.primary, 14).font());
    connect(_errorButton, &QAbstractButton::clicked, this,
        [this] { detached(_model->load(), QStringLiteral("Quran browser reload")); });
    errorLayout->addStretch();
    errorLayout->addWidget(_errorButton, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    // This page has no member of its own: _sync reaches it as index 1 of the stack, so it must
    // stay the second page added.
    _stack->addWidget(errorPage);

    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(20, 8, 20, 0);
    column->setSpacing(10);

    auto* field = new QWidget(_content);
    field->setObjectName(QStringLiteral("quran-browser-search-box"));
    field->setAutoFillBackground(true);
    QPalette fieldPalette = field->palette();
    fieldPalette.setColor(QPalette::Window, palette.colors.backgroundCard);
    field->setPalette(fieldPalette);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(12, 4, 6, 4);
    fieldRow->addWidget(glyphLabel(searchGlyph, palette.colors.textSecondary, field));
    _search = new QLineEdit(field);
    _search->setObjectName(QStringLiteral("quran-browser-search"));
    _search->setFrame(false);
    // The model's query is put in before textChanged is connected, so restoring it does not start
    // a search.
    _search->setText(_model->query());
    _search->setFont(quranStyle(palette.colors.textPrimary, 14).font());
    _search->setMinimumHeight(36);
    // The field is the box's own colour, its text the theme's: the platform's white field shows through otherwise.
    QPalette searchPalette = _search->palette();
    searchPalette.setColor(QPalette::Base, palette.colors.backgroundCard);
    searchPalette.setColor(QPalette::Text, palette.colors.textPrimary);
    searchPalette.setColor(QPalette::PlaceholderText, palette.colors.textSecondary);
    _search->setPalette(searchPalette);
    fieldRow->addWidget(_search, 1);
    auto* clear = new QToolButton(field);
    clear->setText(QString(QChar(clearGlyph)));
    QFont clearFont(AppFonts::materialIconsRound);
    clearFont.setPixelSize(18);
    clear->setFont(clearFont);
    clear->setAutoRaise(true);
    QPalette clearPalette = clear->palette();
    clearPalette.setColor(QPalette::ButtonText, palette.colors.textSecondary);
    clear->setPalette(clearPalette);
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setAccessibleName(QStringLiteral("Clear search"));
    clear->setCursor(Qt::PointingHandCursor);
    _clear = clear;
    fieldRow->addWidget(clear);
    column->addWidget(field);
    // Each edit goes to the model, whose change signal leads to _sync. As _sync does not write the
    // query back into the field, there is no loop.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { _model->search(text); });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        _search->clear();
        // QLineEdit emits textChanged only when the text really changes. This explicit call also
        // resets the model when the field is already empty but the model still holds a query.
        _model->search(QString());
    });

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    // A label's position in this list is the tab number passed to selectTab and the key in _tabs,
    // so the order must match the model's tab constants.
    const QStringList labels { QStringLiteral("Surah"), QStringLiteral("Juz"), QStringLiteral("Page") };
    for (int tab = 0; tab < labels.size(); ++tab) {
        auto* button = new BrowserTab(labels[tab], _content);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { _chooseTab(tab); });
        _tabs.insert(tab, button);
        tabs->addWidget(button, 1);
    }
    column->addLayout(tabs);
    _progress = new ThinProgress(_content);
    _progress->hide();
    column->addWidget(_progress);

    // The list holds no data: _row reads the model's current tab for the index it is given. The
    // count starts at 0 and is set by _rebuildList.
    _list = new PositionedList(0, [this](int index) { return _row(index); }, _content);
    _list->setObjectName(QStringLiteral("quran-browser-list"));
    column->addWidget(_list, 1);
    _empty = new QLabel(_content);
    _empty->setObjectName(QStringLiteral("quran-browser-empty"));
    styleLabel(_empty, quranStyle(palette.colors.textSecondary, 13));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    // The message takes the same stretch as the list, and _rebuildList shows just one of the two,
    // so it fills the list's place.
    column->addWidget(_empty, 1);
    _stack->addWidget(_content);

    connect(_model, &ChangeNotifier::changed, this, &QuranBrowser::_sync);
    // The model may already be loaded or failed when it is handed over, so its present state is
    // shown without waiting for a signal.
    _sync();
}

QString QuranBrowser::hintFor(int tab)
{
    switch (tab) {
    case QuranHomeViewModel::juzTab:
        return QStringLiteral("Search Juz number");
    case QuranHomeViewModel::pageTab:
        return QStringLiteral("Go to page, 1–604");
    default:
        return QStringLiteral("Search surah or ayah, e.g. 2:255");
    }
}

// isVisibleTo asks whether the label would show if the content page did, so the answer also holds
// before the browser itself is on screen.
QString QuranBrowser::emptyText() const { return _empty->isVisibleTo(_content) ? _empty->text() : QString(); }

// Switching tabs drops the search. The field's signals are blocked while it is cleared, so the
// model gets one search call instead of two, and it gets it before the new tab is selected: the
// old query is not applied to the new tab's rows.
void QuranBrowser::_chooseTab(int tab)
{
    const QSignalBlocker quiet(_search);
    _search->clear();
    _model->search(QString());
    _model->selectTab(tab);
}

void QuranBrowser::_sync()
{
    // Loading is tested before the error, so a retry shows the spinner even while an earlier error
    // is still set. Both early returns leave the list and the remembered tab untouched.
    if (_model->isLoading()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (_model->error()) {
        _errorButton->setText(*_model->error());
        _stack->setCurrentWidget(_stack->widget(1));
        return;
    }
    _stack->setCurrentWidget(_content);
    const int tab = _model->selectedTab();
    for (auto it = _tabs.cbegin(); it != _tabs.cend(); ++it) {
        it.value()->setChecked(it.key() == tab);
        it.value()->setAccessibleDescription(it.key() == tab ? QStringLiteral("selected") : QString());
    }
    _search->setPlaceholderText(hintFor(tab));
    _clear->setVisible(!_model->query().isEmpty());
    _rebuildList();
}

// Refills the list and looks after each tab's scroll place. If the list stands at row 40 of tab 0
// when this runs for tab 1, 40 is stored under "quran-browser-0", and the list then jumps to the
// place stored for tab 1, or to 0 when there is none.
void QuranBrowser::_rebuildList()
{
    const int tab = _model->selectedTab();
    const int count = tab == QuranHomeViewModel::surahTab ? static_cast<int>(_model->filteredSurahs().size())
        : tab == QuranHomeViewModel::juzTab               ? static_cast<int>(_model->filteredJuzs().size())
                                                          : static_cast<int>(_model->filteredPages().size());
    const QString placeKey = QStringLiteral("quran-browser-%1").arg(_shownTab);
    // On the first run _shownTab is -1 and there is no place to store. Otherwise the place is read
    // before reset changes the rows, and a negative index is stored as 0.
    if (_shownTab >= 0)
        _scrollPlaces.insert(placeKey, std::max(0, _list->firstVisibleIndex()));
    // Compared before the two members are overwritten. The same tab with the same query, as after
    // a change elsewhere in the model, causes no jump.
    const bool sameView = tab == _shownTab && _model->query() == _shownQuery;
    _shownTab = tab;
    _shownQuery = _model->query();
    _list->reset(count);
    // A new query starts at its first result; with an empty query the tab's stored place is used.
    if (!sameView)
        _list->jumpTo(_model->query().isEmpty() ? _scrollPlaces.value(QStringLiteral("quran-browser-%1").arg(tab)) : 0);
    _list->setVisible(count > 0);
    _empty->setVisible(count == 0);
    _empty->setText(count == 0 ? _model->emptyMessage() : QString());
}

// Builds one row for the selected tab. The callbacks hold copies of the surah id, juz or page, not
// the index, so a later change of the filter cannot make a tap open another passage. The QPointer
// turns a tap into nothing once the browser is gone. QList::value gives a default-built item for
// an index out of range instead of asserting.
QWidget* QuranBrowser::_row(int index)
{
    const int tab = _model->selectedTab();
    const QPointer<QuranBrowser> self(this);
    if (tab == QuranHomeViewModel::surahTab) {
        const Surah surah = _model->filteredSurahs().value(index);
        return new QuranSurahRow(surah, _model->isStoppingPointSurah(surah.id), [self, id = surah.id] {
            if (self)
                detached(self->open([self, id] { return self->_model->resolveSurahRow(id); }, false),
                    QStringLiteral("Quran browser open"));
        });
    }
    if (tab == QuranHomeViewModel::juzTab) {
        const Juz juz = _model->filteredJuzs().value(index);
        return new QuranBrowserRow(QStringLiteral("Juz %1").arg(juz.juzNumber), juz.getDescription(_model->surahs()),
            [self, juz] {
                if (self)
                    detached(self->open([self, juz] { return self->_model->resolveJuz(juz); }, false),
                        QStringLiteral("Quran browser open"));
            });
    }
    const int page = _model->filteredPages().value(index);
    return new QuranBrowserRow(QStringLiteral("Page %1").arg(page), QStringLiteral("Juz %1").arg(quranJuzForPage(page)),
        [self, page] {
            // Pages pass true, so the host opens the mushaf; surahs and juzs pass false.
            if (self)
                detached(self->open([self, page] { return self->_model->resolvePage(page); }, true),
                    QStringLiteral("Quran browser open"));
        });
}

// The resolver is taken by value, so it lives in the coroutine's frame with its captures while the
// task is awaited. A tap that arrives while _opening is set returns at once and is not queued.
QCoro::Task<> QuranBrowser::open(std::function<QCoro::Task<QuranReadingPosition>()> resolver, bool mushaf)
{
    if (_opening)
        co_return;
    const QPointer<QuranBrowser> self(this);
    _opening = true;
    _progress->show();
    std::optional<QuranReadingPosition> position;
    try {
        // The resolver is called inside the try, so one that throws before it returns a task is
        // treated like a task that fails: position stays empty.
        auto resolving = resolver();
        position = co_await resolving;
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the passage: ") + GuardedZone::describe(std::current_exception()));
    }
    // The browser can be destroyed during the await, for example when its sheet is dismissed. No
    // member may be touched before this test.
    if (!self)
        co_return;
    _opening = false;
    _progress->hide();
    // The flag and the bar are reset first because the host's callback may close the browser: the
    // sheet below pops itself here.
    if (position)
        _onSelected(*position, mushaf);
    else
        SnackBar::show(this, openError);
}

namespace {

// The sheet's body: its title above the browser, 85 % of the window high.
class QuranBrowserSheet final : public QWidget {
public:
    QuranBrowserSheet(const QString& title, int height, QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("quran-browser-sheet"));
        setFixedHeight(height);
        // showQuranBrowser builds the sheet without a parent, so the palette is then looked up
        // from the sheet itself.
        const QuranPalette palette = QuranPalette::of(parent ? parent : this);
        _background = palette.colors.background;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, this));
        auto* heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("quran-browser-title"));
        styleLabel(heading, quranStyle(palette.colors.textPrimary, 18, 27, 600));
        heading->setContentsMargins(20, 4, 20, 0);
        column->addWidget(heading);
        model = new QuranHomeViewModel(sl.get<QuranRepository>(), sl.get<QuranReadingRepository>(), this);
        browser = new QuranBrowser(model, [this](const QuranReadingPosition& position, bool mushaf) {
            // The answer travels as a map inside a QVariant. The five keys are read back by name
            // in showQuranBrowser, so both places must change together.
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop(QVariant::fromValue(QVariantMap {
                    { QStringLiteral("mushaf"), mushaf },
                    { QStringLiteral("chapter"), position.chapter },
                    { QStringLiteral("ayah"), position.ayah },
                    { QStringLiteral("page"), position.page },
                    { QStringLiteral("surahName"), position.surahName },
                }));
        }, this);
        column->addWidget(browser, 1);
        // Loading starts after the browser has connected to the model, so the browser hears its
        // changes.
        detached(model->load(), QStringLiteral("Quran browser load"));
    }
    // The model is a child of the sheet and is deleted by the QWidget base destructor, which runs
    // after this body, so the pointer is still valid here.
    ~QuranBrowserSheet() override { model->dispose(); }

    QuranHomeViewModel* model;
    QuranBrowser* browser;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_background);
        // The shape reaches 24 below the widget, where it is clipped, so only the top corners look
        // round. A sheet 850 high paints a shape 874 high whose lower curves fall between 850 and
        // 874.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
    }

private:
    QColor _background;
};

} // namespace

QCoro::Task<std::optional<QuranBrowserChoice>> showQuranBrowser(QWidget* context, QString title)
{
    Navigator* navigator = Navigator::of(context);
    // A navigator 1000 high gives a sheet of 850; without a navigator the height is 600. The same
    // 0.85 is passed to the sheet call below.
    const int height = navigator ? static_cast<int>(navigator->height() * 0.85) : 600;
    auto* sheet = new QuranBrowserSheet(title, height);
    const QVariant answer = co_await showCappedSheet(context, sheet, 0.85);
    // An invalid variant means the sheet closed without a choice. A missing map key would instead
    // read as false, 0 or an empty string.
    if (!answer.isValid())
        co_return std::nullopt;
    const QVariantMap map = answer.toMap();
    QuranBrowserChoice choice;
    choice.mushaf = map.value(QStringLiteral("mushaf")).toBool();
    // The fields are filled by position: chapter, ayah, page, surah name.
    choice.position = QuranReadingPosition { map.value(QStringLiteral("chapter")).toInt(),
        map.value(QStringLiteral("ayah")).toInt(), map.value(QStringLiteral("page")).toInt(),
        map.value(QStringLiteral("surahName")).toString() };
    co_return choice;
}
