#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class OnboardingSky;
class PageView;
class QLabel;
class QVBoxLayout;

// The first page of the first-run journey: a welcome page and four pages of
// features over the sky, paged by swiping or by the main button, which finally
// (like "Skip" on any page) stores step 2 and opens the permission step.
class OnboardingIntroScreen final : public QWidget {
    Q_OBJECT
public:
    struct Feature {
        QString glyph;
        QString title;
        QString description;
    };
    struct FeatureGroup {
        QString title;
        QString subtitle;
        QList<Feature> features;
    };
    static const QList<FeatureGroup>& featureGroups();
    // Below this height the feature pages use their compact layout.
    static constexpr int compactBelowHeight = 700;

    explicit OnboardingIntroScreen(QWidget* parent = nullptr);

    int page() const;
    QString buttonLabel() const;
    PageView* pager() const { return _pager; }
    OnboardingSky* sky() const { return _sky; }
    bool isCompact() const { return _compact; }

    // The main button: the next page, or the permission step from the last page.
    void next();
    // "Skip": stores step 2 and opens the permission step.
    QCoro::Task<> toPermissions();

public slots:
    // The phone window's stand-in for a swipe.
    void swipe(int direction);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onPageChanged(int page);
    void _rebuildPages();

    OnboardingSky* _sky;
    QWidget* _content;
    PageView* _pager;
    QWidget* _dots;
    QVBoxLayout* _buttonSlot;
    QWidget* _button = nullptr;
    bool _compact = false;
    bool _leaving = false;
};
