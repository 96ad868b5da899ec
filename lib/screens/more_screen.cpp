/*
 * Builds the explore page: a support banner, the "Together" cards, and a feature catalogue shown
 * as a list, a grid or draggable rows. The page starts with the default order, then loadSettings
 * applies the stored choices and rebuilds. Changes of view or order set their fields first and
 * rebuild afterwards, because build creates its widgets from those fields. While reordering, the
 * row handles report to beginDrag, moveDrag and endDrag, which measure against row positions taken
 * at the press and finish in onReorder. Feature ids tie together the catalogue, the order and the
 * stored preference.
 */
#include "screens/more_screen.h"

#include "data/services/app_log.h"
#include "data/services/user_profile_service.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A heading of the feature list. The key is matched against Feature::section, and build
// dereferences that match without an end check, so each section used in the catalogue needs an
// entry here. The array order is also the order of the headings until the user sorts the features.
struct Section {
    const char* key;
    const char* label;
    const char* arabic;
};
constexpr Section exploreSections[] = {
    {"journey", "Journey", "رحلة"}, {"away", "Out & About", "الطريق"}, {"community", "Community", "أُمَّة"}};

// A card of the "Together" group. These stand outside the catalogue, so they are neither reordered
// nor shown in reorder mode. The colours are ARGB values running from the top left corner to the
// bottom right.
struct Together {
    const char* id;
    const char* glyph;
    const char* title;
    const char* subtitle;
    const char* watermark;
    const char* route;
    QRgb colours[3];
};
constexpr Together togetherFeatures[] = {
    {"buddy", "handshake", "Spiritual Buddy", "Link with someone for prayer nudges", "رَفِيق", "BuddyScreen",
        {0xFF0F3D3E, 0xFF1B6B62, 0xFF3FA58C}},
    {"family", "users-three", "Family Circle", "Share prayer nudges across the whole family", "أُسْرَة", "FamilyListScreen",
        {0xFF2B1D4E, 0xFF5A3D8F, 0xFF9A6BC4}},
};

// Returns a pointer into the static catalogue, which stays valid after the call, or null for an
// unknown id such as one left in a stored order. sectionRuns and build use the result unchecked,
// so they must be given ids that orderedIds has filtered.
const MoreScreen::Feature* featureById(const QString& id)
{
    for (const MoreScreen::Feature& feature : MoreScreen::catalogue())
        if (feature.id == id)
            return &feature;
    return nullptr;
}

// A Together card: a diagonal three-colour gradient with its Arabic word large and faint.
class TogetherCard final : public TapArea {
public:
    TogetherCard(const Together& feature, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _feature(feature)
    {
        setObjectName(QStringLiteral("together_") + QString::fromLatin1(feature.id));
        setAccessibleName(QString::fromUtf8(feature.title));
        auto* row = new QHBoxLayout(this);
        // The left margin keeps the texts off the painted disc: its centre is at 38 and its radius
        // is 22, so it ends at 60, leaving a gap of 16.
        row->setContentsMargins(76, 16, 16, 16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(StyledText::label(QString::fromUtf8(feature.title), AppTypography::_base(700, 16), Qt::white));
        texts->addWidget(StyledText::label(QString::fromUtf8(feature.subtitle), AppTypography::_base(400, 12.5),
            ColorUtils::withAlpha(Qt::white, 0.85), {}, true));
        row->addLayout(texts, 1);
        auto* arrow = new GlyphIcon(Glyph::named(QStringLiteral("arrow-right")), 18);
        arrow->setColor(Qt::white);
        row->addWidget(arrow);
        setMinimumHeight(84);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(_feature.colours[0]));
        gradient.setColorAt(0.5, QColor::fromRgba(_feature.colours[1]));
        gradient.setColorAt(1, QColor::fromRgba(_feature.colours[2]));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(path, gradient);
        p.save();
        // The watermark's box reaches 10 pixels below the card, so the clip trims the word to the
        // rounded outline; restore lifts the clip before the disc is drawn.
        p.setClipPath(path);
        p.setPen(ColorUtils::withAlpha(Qt::white, 0.12));
        p.setFont(AppArabicTypography::_header(700, 44).font());
        p.drawText(rect().adjusted(0, 0, -16, 10), Qt::AlignRight | Qt::AlignBottom, QString::fromUtf8(_feature.watermark));
        p.restore();
        const QPointF centre(38, height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(Qt::white, 0.2));
        p.drawEllipse(centre, 22, 22);
        GlyphIcon::paint(p, QRectF(centre.x() - 11, centre.y() - 11, 22, 22), Glyph::named(QString::fromLatin1(_feature.glyph)),
            GlyphStyle::regular, Qt::white);
    }

private:
    Together _feature;
};

// The support banner: a gradient panel with the giving hands, the invitation, and a tinted strip.
class SupportBanner final : public TapArea {
public:
    SupportBanner(const AppThemeColors& colors, bool dark, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _dark(dark)
    {
        setObjectName(QStringLiteral("supportBanner"));
        setAccessibleName(QStringLiteral("Keep Velunor Free"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* upper = new QHBoxLayout;
        // The painted gradient panel is 80 wide, so 96 leaves a gap of 16 before the texts.
        upper->setContentsMargins(96, 14, 16, 14);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(StyledText::label(QStringLiteral("Keep Velunor Free"), AppTypography::_base(700, 16), colors.textPrimary));
        texts->addWidget(StyledText::label(QStringLiteral("Your sadaqah keeps this app free\nand the servers running."),
            AppTypography::_base(400, 13), colors.textSecondary));
        upper->addLayout(texts, 1);
        column->addLayout(upper);
        auto* strip = new QHBoxLayout;
        strip->setContentsMargins(16, 10, 16, 10);
        strip->setSpacing(8);
        auto* heart = new GlyphIcon(Glyph::named(QStringLiteral("heart")), 14);
        heart->setFill(true);
        heart->setColor(colors.primary);
        strip->addWidget(heart);
        strip->addWidget(StyledText::label(QStringLiteral("Sadaqah Jariyah · Contribute Now"), AppTypography::_base(600, 13), colors.primary), 1);
        auto* arrow = new GlyphIcon(Glyph::named(QStringLiteral("arrow-right")), 16);
        arrow->setColor(colors.primary);
        strip->addWidget(arrow);
        column->addLayout(strip);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset leaves room for the one-pixel outline drawn last.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 18, 18);
        p.fillPath(path, _colors.backgroundCard);
        p.save();
        p.setClipPath(path);
        // Painting does not ask the layout for the strip's height: this 40 has to agree with the
        // strip row, whose margins take 10 above and 10 below its text and glyphs. Change them
        // together.
        const double stripHeight = 40;
        p.fillRect(QRectF(box.left(), box.bottom() - stripHeight, box.width(), stripHeight),
            ColorUtils::withAlpha(_colors.primary, _dark ? 0.18 : 0.09));
        // The panel stops where the strip begins, and the clip set above rounds its outer corners.
        const QRectF panel(box.left(), box.top(), 80, box.height() - stripHeight);
        QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
        gradient.setColorAt(0, _colors.primary);
        gradient.setColorAt(1, _colors.primaryDark);
        p.fillRect(panel, gradient);
        p.setPen(ColorUtils::withAlpha(Qt::white, 0.18));
        p.setFont(AppArabicTypography::_header(700, 18).font());
        p.drawText(panel.adjusted(0, 0, 0, -6), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("صَدَقَة"));
        GlyphIcon::paint(p, QRectF(panel.center().x() - 14, panel.top() + 14, 28, 28), Glyph::named(QStringLiteral("hand-heart")),
            GlyphStyle::regular, Qt::white);
        p.restore();
        // Drawn after restore, so the clip cannot shave the outline.
        Painting::roundedBox(p, box, 18, Qt::transparent, ColorUtils::withAlpha(_colors.primary, _dark ? 0.22 : 0.14), 1);
    }

private:
    AppThemeColors _colors;
    bool _dark;
};

// The reorder row's handle: a drag starts only here.
class DragHandle final : public QWidget {
public:
    // The index is the row's place among the shown features at build time. It stays right because
    // a finished drag rebuilds the page with new handles.
    DragHandle(const AppThemeColors& colors, MoreScreen* screen, int index)
        : _screen(screen)
        , _index(index)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setAccessibleName(QStringLiteral("Drag to reorder"));
        setCursor(Qt::OpenHandCursor);
        setFixedSize(32, 32);
        auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("dots-six-vertical")), 20, this);
        icon->setColor(colors.textTertiary);
        // Presses on the glyph go straight to the handle beneath it.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->move(6, 6);
    }

protected:
    // Positions are passed in global coordinates because the handle travels with its row; local
    // ones would shift under the pointer. Qt keeps sending moves to the pressed widget, so the
    // drag continues when the pointer leaves the handle.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            _screen->beginDrag(_index, event->globalPosition());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move event names no single button, so the held buttons are tested here, unlike in
        // press and release.
        if (event->buttons() & Qt::LeftButton)
            _screen->moveDrag(event->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            _screen->endDrag(event->globalPosition());
    }

private:
    MoreScreen* _screen;
    int _index;
};

// The shadow under a dragged row: a sibling just below it, reaching past its
// edges, deepening with the row's elevation.
class DragShadow final : public QWidget {
public:
    // Room for the blur around the row. follow grows the geometry by it and paintEvent shrinks the
    // card by it, so both must use the same value: a row at (0, 100) sized 300 by 60 gives a
    // shadow widget at (-28, 72) sized 356 by 116, and the card is drawn at 300 by 60 again.
    static constexpr int reach = 28;

    explicit DragShadow(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dragShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void follow(const QWidget* row)
    {
        setGeometry(row->geometry().adjusted(-reach, -reach, reach, reach));
        // stackUnder works between siblings, hence the shared parent given in beginDrag. The cast
        // is needed for its non-const parameter; the row itself is not changed.
        stackUnder(const_cast<QWidget*>(row));
    }

    void setElevation(double elevation)
    {
        _elevation = elevation;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_elevation <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(reach, reach, -reach, -reach);
        // The share runs from 0 to 1 as the row lifts, so half the full elevation gives an alpha
        // of 35. Offset and blur grow with the elevation too.
        const double share = _elevation / MoreScreen::liftedElevation;
        Painting::boxShadow(p, card, 16, {QColor(0, 0, 0, static_cast<int>(70 * share)), QPointF(0, _elevation / 2), _elevation * 2, 0});
    }

private:
    double _elevation = 0;
};

// A feature tile of the grid view. The icon box is painted and the title is a laid-out label, so
// the positions in paintEvent and the margins in the constructor have to agree.
class GridCard final : public TapArea {
public:
    GridCard(const AppThemeColors& colors, const MoreScreen::Feature& feature, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _glyph(feature.glyph)
    {
        setObjectName(QStringLiteral("feature_") + feature.id);
        setAccessibleName(feature.title);
        auto* column = new QVBoxLayout(this);
        // The icon box spans 14 to 62 from the top, so 68 leaves 6 pixels above the title.
        column->setContentsMargins(10, 68, 10, 12);
        auto* title = StyledText::label(feature.title, AppTypography::_base(600, 14), colors.textPrimary, {}, true);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title->setMaximumHeight(40);
        column->addWidget(title);
        column->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 18, _colors.backgroundCard);
        const QRectF box(width() / 2.0 - 24, 14, 48, 48);
        Painting::roundedBox(p, box, 14, ColorUtils::withAlpha(_colors.primary, 0.12));
        GlyphIcon::paint(p, box.adjusted(12, 12, -12, -12), Glyph::named(_glyph), GlyphStyle::regular, _colors.primary);
    }

    int heightForWidth(int width) const override { return width; }
    bool hasHeightForWidth() const override { return true; }

private:
    AppThemeColors _colors;
    QString _glyph;
};

} // namespace

MoreScreen::Services MoreScreen::Services::app()
{
    return Services{&UserProfileService::isStreakTrackingEnabled};
}

MoreScreen::MoreScreen(QWidget* parent)
    : MoreScreen(Services::app(), parent)
{
}

// The page opens with the default order and does not wait for the settings; the detached load
// rebuilds it once they are known.
MoreScreen::MoreScreen(Services services, QWidget* parent)
    : PhonePage(QStringLiteral("MoreScreen"), QStringLiteral("Explore"), QStringLiteral("Everything Velunor offers"), QString(), parent)
    , _services(std::move(services))
    , _featureOrder(defaultOrder())
{
    _setActions();
    start();
    detached(loadSettings(), QStringLiteral("explore: settings"));
}

// Built on first use and returned by reference, which lets featureById hand out lasting pointers.
// The ids are also what the stored order contains: after a renaming, orderedIds would drop the old
// id and put the feature behind the stored ones.
const QList<MoreScreen::Feature>& MoreScreen::catalogue()
{
    static const QList<Feature> features{
        {QStringLiteral("community"), QStringLiteral("chats"), QStringLiteral("Community"), QStringLiteral("Feedback & feature requests"),
            QStringLiteral("community"), QStringLiteral("CommunityScreen"), QVariantMap{{QStringLiteral("initialTab"), 0}}},
        {QStringLiteral("whats_new"), QStringLiteral("sparkle"), QStringLiteral("What's New"), QStringLiteral("Latest features & improvements"),
            QStringLiteral("community"), QStringLiteral("WhatsNewScreen"), {}},
        {QStringLiteral("streak"), QStringLiteral("flame"), QStringLiteral("Streak Dashboard"), QStringLiteral("Track your daily prayers"),
            QStringLiteral("journey"), QStringLiteral("StreakDashboardScreen"), {}},
        {QStringLiteral("achievements"), QStringLiteral("trophy"), QStringLiteral("Achievements"), QStringLiteral("Track your milestones"),
            QStringLiteral("journey"), QStringLiteral("AchievementsScreen"), {}},
        {QStringLiteral("travel"), QStringLiteral("airplane-takeoff"), QStringLiteral("Travel Mode"), QStringLiteral("Qasr & Jam'u guidance"),
            QStringLiteral("away"), QStringLiteral("TravelModeScreen"), {}},
        {QStringLiteral("masjids"), QStringLiteral("mosque"), QStringLiteral("Nearby Masjids"), QStringLiteral("Find mosques around you"),
            QStringLiteral("away"), QStringLiteral("NearbyMasjidsScreen"), {}},
    };
    return features;
}

// The order used until a stored one is found. A catalogue feature left out here would still be
// shown, since orderedIds appends what is absent.
const QStringList& MoreScreen::defaultOrder()
{
    static const QStringList order{QStringLiteral("community"), QStringLiteral("whats_new"), QStringLiteral("streak"),
        QStringLiteral("achievements"), QStringLiteral("travel"), QStringLiteral("masjids")};
    return order;
}

// Takes the given order first, then the catalogue for features it lacks, so a new feature shows up
// at the end of an older stored order. With tracking off, "travel, travel, gone, streak" becomes
// travel, community, whats_new, achievements, masjids.
QStringList MoreScreen::orderedIds(const QStringList& order, bool streakOn)
{
    QStringList ids;
    auto take = [&](const QString& id) {
        // A repeated stored id is listed once.
        if ((id == QLatin1String("streak") && !streakOn) || !featureById(id) || ids.contains(id))
            return;
        ids << id;
    };
    for (const QString& id : order)
        take(id);
    for (const Feature& feature : catalogue())
        take(feature.id);
    return ids;
}

// Indices refer to the shown list, not to the stored order, which may hold hidden ids. An oldIndex
// out of range returns the order unchanged.
QStringList MoreScreen::reordered(const QStringList& order, bool streakOn, int oldIndex, int newIndex)
{
    QStringList ids = orderedIds(order, streakOn);
    if (oldIndex < 0 || oldIndex >= ids.size())
        return order;
    const QString moved = ids.takeAt(oldIndex);
    // newIndex names a gap in the list before the removal, so a downward move loses one: in a, b,
    // c, d, moving 0 to 3 inserts at 2 and gives b, c, a, d, while moving 3 to 1 inserts at 1. The
    // upper bound is the shortened size, which means appending.
    const int target = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, static_cast<int>(ids.size()));
    ids.insert(target, moved);
    // Ids that are not shown, such as streak while tracking is off, go to the end instead of being
    // lost from the stored order.
    for (const QString& id : order)
        if (!ids.contains(id))
            ids << id;
    return ids;
}

QList<QPair<QString, QStringList>> MoreScreen::sectionRuns(const QStringList& shown, bool userOrder)
{
    QList<QPair<QString, QStringList>> runs;
    // A user's order is kept exactly, so a heading can appear more than once: streak, travel,
    // achievements gives the runs journey, away, journey.
    if (userOrder) {
        for (const QString& id : shown) {
            const QString section = featureById(id)->section;
            if (runs.isEmpty() || runs.last().first != section)
                runs.append({section, {}});
            runs.last().second << id;
        }
        return runs;
    }
    // Without a user order the features are gathered under the fixed headings, keeping their
    // relative order; a section with nothing to show gets no heading.
    for (const Section& section : exploreSections) {
        QStringList members;
        for (const QString& id : shown)
            if (featureById(id)->section == QLatin1String(section.key))
                members << id;
        if (!members.isEmpty())
            runs.append({QString::fromLatin1(section.key), members});
    }
    return runs;
}

// Reads into locals and touches the page after the await and the check that it still exists,
// because the page may be closed while the coroutine is suspended. It runs at construction and
// again after the streak page was opened.
QCoro::Task<> MoreScreen::loadSettings()
{
    QPointer<MoreScreen> self(this);
    // What holds when reading fails: tracking counts as on, while an unread order or view mode
    // leaves the current one in place. A failure of the first read skips the other two.
    bool streakOn = true;
    std::optional<QStringList> order;
    std::optional<QString> mode;
    try {
        streakOn = co_await _services.streakTrackingEnabled();
        order = Preferences::instance().getStringList(QString::fromLatin1(orderKey));
        mode = Preferences::instance().getString(QString::fromLatin1(viewModeKey));
    } catch (...) {
        consolePrint(QStringLiteral("Explore settings could not be read: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    _streakTrackingEnabled = streakOn;
    // An empty stored list counts as no choice, so the default order and its grouped headings
    // remain.
    if (order && !order->isEmpty()) {
        _featureOrder = *order;
        _userOrder = true;
    }
    // Any stored text other than "grid" means the list.
    if (mode)
        _viewMode = *mode == QLatin1String("grid") ? ViewMode::grid : ViewMode::list;
    _setActions();
    rebuild();
}

void MoreScreen::toggleViewMode()
{
    _viewMode = _viewMode == ViewMode::grid ? ViewMode::list : ViewMode::grid;
    // The grid has no drag handles, so switching views also ends reordering.
    _reordering = false;
    _setActions();
    rebuild();
    // Stored after the rebuild, so a failed write is reported but the new view stays on screen.
    try {
        Preferences::instance().setString(QString::fromLatin1(viewModeKey),
            _viewMode == ViewMode::grid ? QStringLiteral("grid") : QStringLiteral("list"));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Explore view could not be stored: ") + QString::fromUtf8(error.what()));
    }
}

void MoreScreen::setReordering(bool reordering)
{
    // Reordering needs the list rows, so a request made in grid view leaves it off.
    _reordering = reordering && _viewMode == ViewMode::list;
    _setActions();
    rebuild();
}

// Takes places in the shown list, with newIndex as a gap counted before the removal. From here on
// the user's order applies, so build stops grouping by fixed headings.
void MoreScreen::onReorder(int oldIndex, int newIndex)
{
    _featureOrder = reordered(_featureOrder, _streakTrackingEnabled, oldIndex, newIndex);
    _userOrder = true;
    rebuild();
    try {
        Preferences::instance().setStringList(QString::fromLatin1(orderKey), _featureOrder);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Explore order could not be stored: ") + QString::fromUtf8(error.what()));
    }
}

void MoreScreen::openFeature(const QString& id)
{
    const Feature* feature = featureById(id);
    if (!feature)
        return;
    QPointer<MoreScreen> self(this);
    const bool reloadAfter = id == QLatin1String("streak");
    // The page, feature and flag are parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would vanish with the temporary lambda at the first
    // suspension. The guarded pointer then tells whether the page outlived the await.
    detached([](QPointer<MoreScreen> screen, Feature opened, bool reload) -> QCoro::Task<> {
        co_await PhonePageKit::push(screen, opened.route, opened.arguments);
        // The dashboard's settings may have switched tracking off meanwhile.
        if (reload && screen)
            co_await screen->loadSettings();
    }(self, *feature, reloadAfter), QStringLiteral("explore: open"));
}

void MoreScreen::_setActions()
{
    QList<QWidget*> actions;
    if (_reordering) {
        actions << AppHeaderBand::action([this] { setReordering(false); }, QStringLiteral("check"), QStringLiteral("Done"));
    } else {
        // Glyph and label name the view a tap leads to, not the current one.
        const bool list = _viewMode == ViewMode::list;
        actions << AppHeaderBand::action([this] { toggleViewMode(); }, list ? QStringLiteral("squares-four") : QStringLiteral("list"),
            list ? QStringLiteral("Show as grid") : QStringLiteral("Show as list"));
        if (list)
            actions << AppHeaderBand::action([this] { setReordering(true); }, QStringLiteral("faders"), QStringLiteral("Reorder"));
    }
    header()->setActions(actions);
}

void MoreScreen::beginDrag(int index, const QPointF& globalPosition)
{
    _dragIndex = index;
    _dragStartY = globalPosition.y();
    // The centres are taken once, in global coordinates, since the dragged row moves afterwards. A
    // missing row gets 0 so that the positions still line up with the row indices.
    _rowCentres.clear();
    for (const QPointer<QWidget>& row : std::as_const(_reorderRows))
        _rowCentres << (row ? row->mapToGlobal(QPoint(0, row->height() / 2)).y() : 0);
    if (QWidget* row = _reorderRows.value(index)) {
        _dragRowTop = row->y();
        // The row is raised before the shadow is placed under it, so the shadow falls over the
        // other rows but stays below the dragged one.
        row->raise();
        // Clears any shadow or lift left from an earlier drag before new ones take their place.
        _dropShadow();
        auto* shadow = new DragShadow(row->parentWidget());
        shadow->follow(row);
        shadow->show();
        _dragShadow = shadow;
        _setElevation(0);
        // With motion switched off the row is at full elevation at once and no animation is made.
        if (!Motion::enabled()) {
            _setElevation(liftedElevation);
            return;
        }
        _dragLift = new QVariantAnimation(this);
        _dragLift->setDuration(liftMs);
        _dragLift->setStartValue(0.0);
        _dragLift->setEndValue(liftedElevation);
        _dragLift->setEasingCurve(QEasingCurve::InOutCubic);
        connect(_dragLift, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { _setElevation(value.toDouble()); });
        // Qt deletes the animation when it stops, which is why _dropShadow stops it without
        // deleting it.
        _dragLift->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void MoreScreen::_setElevation(double elevation)
{
    _dragElevation = elevation;
    // The cast holds because beginDrag puts a DragShadow in this field. With no shadow present,
    // just the number is kept.
    if (auto* shadow = static_cast<DragShadow*>(_dragShadow.data()))
        shadow->setElevation(elevation);
}

// Stops the lift first so that it sends no further elevations, then deletes the shadow. Both steps
// tolerate a missing object, so this may be called when no drag is running.
void MoreScreen::_dropShadow()
{
    if (_dragLift)
        _dragLift->stop();
    delete _dragShadow.data();
    _dragElevation = 0;
}

// Counts the other rows whose centres lie above the dragged row's present centre, which gives its
// place in the list without it. With centres 100, 160 and 220, dragging row 0 down by 70 puts its
// centre at 170, past one row, so the slot is 1.
int MoreScreen::_dropIndex(const QPointF& globalPosition) const
{
    const double centre = _rowCentres.value(_dragIndex) + (globalPosition.y() - _dragStartY);
    int slot = 0;
    for (int i = 0; i < _rowCentres.size(); ++i)
        if (i != _dragIndex && _rowCentres[i] < centre)
            ++slot;
    return slot;
}

void MoreScreen::moveDrag(const QPointF& globalPosition)
{
    if (_dragIndex < 0)
        return;
    if (QWidget* row = _reorderRows.value(_dragIndex)) {
        // Worked out from the top at the press, not from the last move, so rounding does not add
        // up. The row moves vertically only.
        row->move(row->x(), _dragRowTop + static_cast<int>(globalPosition.y() - _dragStartY));
        if (auto* shadow = static_cast<DragShadow*>(_dragShadow.data()))
            shadow->follow(row);
    }
}

void MoreScreen::endDrag(const QPointF& globalPosition)
{
    if (_dragIndex < 0)
        return;
    const int from = _dragIndex;
    const int slot = _dropIndex(globalPosition);
    // Cleared before the page is rebuilt, so a late move or release finds no drag and returns.
    _dragIndex = -1;
    _dropShadow();
    // The row was moved by hand, so even an unchanged order needs a rebuild to put it back;
    // nothing is stored.
    if (slot == from) {
        rebuild();
        return;
    }
    // Turns the slot, counted without the dragged row, into the gap onReorder expects. Row 0 with
    // slot 1 is passed as 2, and reordered takes the one off again; an upward move, such as row 2
    // to slot 0, passes unchanged.
    onReorder(from, slot > from ? slot + 1 : slot);
}

void MoreScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    const bool dark = colors.background.lightnessF() < 0.5;
    // Drops the rows of the previous build, so the list is filled in reorder mode and empty
    // otherwise.
    _reorderRows.clear();
    const QStringList shown = shownIds();
    // Shared because its place differs: first when reordering, after the Together cards otherwise.
    auto banner = [&] {
        body->addWidget(new SupportBanner(colors, dark, [this] { detached(PhonePageKit::push(this, QStringLiteral("DonateScreen"))); }));
    };

    if (_reordering) {
        banner();
        auto* hint = new QHBoxLayout;
        auto* handle = new GlyphIcon(Glyph::named(QStringLiteral("dots-six-vertical")), 16);
        handle->setColor(colors.textTertiary);
        hint->addWidget(handle);
        hint->addWidget(StyledText::label(QStringLiteral("Drag the handle to reorder"), AppTypography::_base(500, 13), colors.textSecondary));
        hint->addStretch();
        body->addLayout(hint);
        // Reorder mode shows one flat list without headings, so a position on screen equals an
        // index in shown.
        for (int i = 0; i < shown.size(); ++i) {
            const Feature* feature = featureById(shown[i]);
            auto* row = new PhoneSettingTile(colors, feature->glyph, feature->title, feature->subtitle, {}, QStringLiteral("dots-six-vertical"));
            row->setObjectName(QStringLiteral("feature_") + feature->id);
            // The handle takes the trailing glyph's place.
            row->trailingArea()->hide();
            // The handle's index must equal the row's place in _reorderRows, which beginDrag uses
            // to find the row; both follow this loop.
            auto* handleArea = new DragHandle(colors, this, i);
            // Relies on the tile's layout being a QHBoxLayout, which puts the handle at the end of
            // the row.
            static_cast<QHBoxLayout*>(row->layout())->addWidget(handleArea);
            body->addWidget(row);
            _reorderRows << row;
        }
        return;
    }

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Together"), QStringLiteral("مَعًا")));
    for (const Together& feature : togetherFeatures) {
        const QString route = QString::fromLatin1(feature.route);
        body->addWidget(new TogetherCard(feature, [this, route] { detached(PhonePageKit::push(this, route)); }));
    }
    banner();

    for (const auto& [key, ids] : sectionRuns(shown, _userOrder)) {
        const Section& section = *std::find_if(std::begin(exploreSections), std::end(exploreSections),
            [&key](const Section& candidate) { return key == QLatin1String(candidate.key); });
        QList<const Feature*> members;
        for (const QString& id : ids)
            members << featureById(id);
        body->addWidget(PhonePageKit::sectionLabel(colors, QString::fromUtf8(section.label), QString::fromUtf8(section.arabic)));
        if (_viewMode == ViewMode::grid) {
            auto* grid = new QGridLayout;
            grid->setSpacing(12);
            // Half of the page width, capped at 680, after taking off 40 and the 12 between the
            // columns, but at least 100. A width of 360 gives 154, and 680 gives 314, which the
            // card height below limits to 160.
            const int cell = std::max(100, (std::min(width(), 680) - 40 - 12) / 2);
            for (int i = 0; i < members.size(); ++i) {
                const QString id = members[i]->id;
                auto* card = new GridCard(colors, *members[i], [this, id] { openFeature(id); });
                card->setFixedHeight(std::min(cell, 160));
                // Two columns, filled row by row: the fourth card, with i at 3, lands in row 1,
                // column 1.
                grid->addWidget(card, i / 2, i % 2);
            }
            body->addLayout(grid);
        } else {
            for (const Feature* feature : members) {
                const QString id = feature->id;
                auto* tile = new PhoneSettingTile(colors, feature->glyph, feature->title, feature->subtitle, [this, id] { openFeature(id); });
                tile->setObjectName(QStringLiteral("feature_") + id);
                body->addWidget(tile);
            }
        }
    }
}
