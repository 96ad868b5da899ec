#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The main window: the App library's root window ("velunorRoot"), which the host
// takes over when it is first shown: its minimum and first size, its frame kept
// under "VelunorMainWindow", and what closing it does.
class MainWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* rootObjectName = "velunorRoot";
    static constexpr const char* frameKey = "VelunorMainWindow";
    static constexpr QSize minimumSize{940, 680};
    static constexpr QSize firstSize{1080, 780};

    // Where the frame is kept: read once when the window is taken over, written on every move and resize.
    struct FrameStore {
        std::function<std::optional<QRect>()> load;
        std::function<void(const QRect&)> save;
    };
    // Whether a status area exists now; decides between hiding and minimising on close.
    using StatusAreaCheck = std::function<bool()>;

    MainWindow(FrameStore frames, StatusAreaCheck statusArea, QObject* parent = nullptr);

    // Takes over `window` (normally found by its object name when it is first shown).
    void adopt(QWidget* window);
    QWidget* window() const { return _window; }

    // Brings the window forward: restored, shown, raised and focused.
    void show();
    // The window's first showing leaves it out of sight: hidden, or minimised
    // when there is no status area to bring it back from.
    void keepHiddenOnFirstShow() { _keepHidden = true; }
    // Lets the next close through (the program is quitting).
    void allowClose() { _allowClose = true; }

    // The frame store over the library's preference store ("x,y,width,height" under frameKey).
    static FrameStore preferenceFrames();
    // "x,y,width,height" and back; none for any other text or an empty size.
    static QString frameText(const QRect& frame);
    static std::optional<QRect> frameFromText(const QString& text);

signals:
    void adopted(QWidget* window);
    // The user closed the window; the program lives on in the status area.
    void closed();
    // The window was closed while there is no status area: it was minimised instead.
    void keptWithoutStatusArea();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _placeFirstTime(QWidget* window);

    FrameStore _frames;
    StatusAreaCheck _statusArea;
    QPointer<QWidget> _window;
    bool _allowClose = false;
    bool _keepHidden = false;
};
