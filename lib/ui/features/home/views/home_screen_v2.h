#pragma once

#include "engine/route_observer.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/animated_switcher.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/home/view_models/home_view_model.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class Route;
class SkyLayer;
class Tween;

// The sky of one moment: the table scene of a window, moved between windows,
// placed on the arc by the sun's progress and softened on a rest day.
namespace HomeSky {
const SkyScene& sceneOf(HomeSkyState state);
SkyScene lerp(const SkyScene& a, const SkyScene& b, double t);
// Shifted towards a muted lilac, the stars dimmed, the orb lighter.
SkyScene soften(const SkyScene& scene);
// The calm band's three colours (top, middle, bottom) over `background`.
std::array<QColor, 3> calmColors(const SkyScene& scene, const QColor& background);
} // namespace HomeSky

// "H:MM:SS" without a day limit; negative durations read 0:00:00.
QString homeCountdownText(std::chrono::milliseconds duration);

// The insights' trend glyph in Material Icons Round: trending up (1), down (−1) or flat.
QChar homeTrendGlyph(int trend);

// The phone home: the next prayer and a live countdown over the sky, and a
// sheet with the day's times, a strip of days, the selected day's card, quick
// actions, the ayah of the window, the journey and the insights. It owns its
// view model. Each second only the countdown, the pill and the iqamah line
// change; a load or a change of what is shown rebuilds the content.
class HomeScreenV2 final : public QWidget, public RouteAware {
    Q_OBJECT
public:
    explicit HomeScreenV2(HomeViewModel::Collaborators collaborators = {}, QWidget* parent = nullptr);
    ~HomeScreenV2() override;

    HomeViewModel* viewModel() const { return _vm; }
    bool isImmersive() const { return _immersive; }
    int selectedOffset() const { return _selectedOffset; }
    // Clamped to the days shown.
    void setSelectedOffset(int offset);
    int lowestOffset() const;
    int highestOffset() const;
    // How many full rebuilds of the content have run (the benchmark reads it).
    int contentBuilds() const { return _contentBuilds; }
    // The day card's state of slot `index` of the selected day, as drawn.
    QString entryStateOf(int index) const;
    // The day card's and the ayah's switchers, as last built.
    AnimatedSwitcher* dayCardSwitcher() const { return _daySwitch; }
    AnimatedSwitcher* ayahSwitcher() const { return _ayahSwitch; }
    static constexpr int dayCardSwitchMs = 350;
    static constexpr int ayahFadeMs = 450;
    // The rest-day snowflake on the streak chip: the lightest rest blue that
    // stands out (3:1) on the chip's card colour.
    static QColor restGlyphColor(const AppThemeColors& colors);

    void didPopNext() override;

public slots:
    // F5 / Ctrl+R from the phone window.
    void pullToRefresh();
    // Arrow keys and horizontal drags from the phone window: the next (+1) or previous (−1) day.
    void swipe(int direction);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _onModelChanged();
    void _syncPresentation();
    void _subscribeRoute();
    void _rebuild();
    void _updateTick();
    void _updateSky();
    void _layoutLayers();
    void _followRestDay();
    QString _structureKey() const;
    int _heroHeight() const;
    const HomeDay* _dayAt(int offset) const;

    QWidget* _buildHero();
    QWidget* _buildSheet();
    QWidget* _buildTimesHeader();
    QWidget* _buildDateStrip();
    QWidget* _buildDayCard();
    QWidget* _buildQuickActions();
    QWidget* _buildAyahCard();
    QWidget* _buildApartmentCard();
    QWidget* _buildJourneyCard();
    QWidget* _buildInsightsCard();
    QWidget* _buildControls();

    void _mark(int slotIndex);
    void _markPast(int pastIndex, int slotIndex);
    void _showResult(const MarkResult& result);
    void _open(const QString& route);

    HomeViewModel* _vm;
    bool _immersive = true;
    int _selectedOffset = 0;
    HomeSkyState _lastSkyState = HomeSkyState::dhuhr;
    SkyScene _fromScene;
    Tween* _skyTween = nullptr;
    bool _dateStripPositioned = false;
    QPointer<Route> _route;
    QString _builtKey;
    int _contentBuilds = 0;

    QStackedLayout* _stack = nullptr;
    QWidget* _loadingView = nullptr;
    QWidget* _errorView = nullptr;
    QLabel* _errorText = nullptr;
    QWidget* _contentView = nullptr;
    SkyLayer* _sky = nullptr;
    QWidget* _calm = nullptr;
    QLabel* _watermark = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _scrollBody = nullptr;
    QWidget* _controls = nullptr;
    QScrollArea* _dateStrip = nullptr;

    // Tick labels.
    QPointer<QLabel> _pill;
    QPointer<QLabel> _nextName;
    QPointer<QLabel> _nextArabic;
    QPointer<QLabel> _nextTime;
    QPointer<QLabel> _countdown;
    QPointer<QLabel> _until;
    QPointer<QLabel> _iqamah;

    // What the day card and the ayah showed last, and pictures of them when that changes.
    QPointer<AnimatedSwitcher> _daySwitch;
    QPointer<AnimatedSwitcher> _ayahSwitch;
    std::optional<int> _dayShown;
    QString _ayahShown;
    QPixmap _dayBefore;
    QPixmap _ayahBefore;
};
