#pragma once

#include "screens/phone_page_kit.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantAnimation>

#include <functional>

// Explore: the phone layout's secondary features. Buddy and Family under
// "Together", the support banner, and six features in three sections, shown
// as a list or a grid; in the list they can be reordered by their handles.
// The order and the view are kept in the preferences.
class MoreScreen final : public PhonePage {
    Q_OBJECT
public:
    static constexpr const char* orderKey = "explore_feature_order";
    static constexpr const char* viewModeKey = "explore_view_mode";
    // A dragged row rises to this elevation over the lift.
    static constexpr double liftedElevation = 12;
    static constexpr int liftMs = 200;

    struct Feature {
        QString id;
        QString glyph;
        QString title;
        QString subtitle;
        QString section;
        QString route;
        QVariant arguments;
    };
    enum class ViewMode { grid, list };

    struct Services {
        std::function<QCoro::Task<bool>()> streakTrackingEnabled;
        static Services app();
    };

    explicit MoreScreen(QWidget* parent = nullptr);
    MoreScreen(Services services, QWidget* parent);

    static const QList<Feature>& catalogue();
    static const QStringList& defaultOrder();
    // The ids shown, in order: known ids of `order` (each once; "streak" only
    // while tracking is on), then the catalogue's features `order` lacks.
    static QStringList orderedIds(const QStringList& order, bool streakOn);
    // The stored order after the shown row at `oldIndex` was dropped at
    // `newIndex` (counted before its removal): the shown ids in their new
    // order, then the hidden ids of `order` in their previous order.
    static QStringList reordered(const QStringList& order, bool streakOn, int oldIndex, int newIndex);

    // The sections the list and the grid show, each a section key with its
    // feature ids: the fixed section order while the order is the app's own;
    // once the user made one, that order as it is, a section label before each
    // run of one section's features (a drag across sections stays where it was put).
    static QList<QPair<QString, QStringList>> sectionRuns(const QStringList& shown, bool userOrder);

    QStringList featureOrder() const { return _featureOrder; }
    bool hasUserOrder() const { return _userOrder; }
    QStringList shownIds() const { return orderedIds(_featureOrder, _streakTrackingEnabled); }
    ViewMode viewMode() const { return _viewMode; }
    bool isReordering() const { return _reordering; }
    bool streakTrackingEnabled() const { return _streakTrackingEnabled; }

    QCoro::Task<> loadSettings();
    void toggleViewMode();
    void setReordering(bool reordering);
    void onReorder(int oldIndex, int newIndex);
    void openFeature(const QString& id);

    // Drag of a reorder row by its handle (global positions).
    void beginDrag(int index, const QPointF& globalPosition);
    void moveDrag(const QPointF& globalPosition);
    void endDrag(const QPointF& globalPosition);
    // The dragged row's elevation now (0 without a drag) and its rise while it
    // runs (tests drive it with setCurrentTime); the shadow drawn under the row.
    double dragElevation() const { return _dragElevation; }
    QVariantAnimation* dragLift() const { return _dragLift; }
    QWidget* dragShadow() const { return _dragShadow; }

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;

private:
    int _dropIndex(const QPointF& globalPosition) const;
    void _setActions();
    void _setElevation(double elevation);
    void _dropShadow();

    Services _services;
    bool _streakTrackingEnabled = true;
    ViewMode _viewMode = ViewMode::list;
    bool _reordering = false;
    QStringList _featureOrder;
    bool _userOrder = false;
    QList<QPointer<QWidget>> _reorderRows;
    QList<int> _rowCentres;
    int _dragIndex = -1;
    double _dragStartY = 0;
    int _dragRowTop = 0;
    double _dragElevation = 0;
    QPointer<QWidget> _dragShadow;
    QPointer<QVariantAnimation> _dragLift;
};
