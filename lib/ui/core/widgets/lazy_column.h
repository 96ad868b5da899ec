#pragma once

#include <QScrollArea>

#include <functional>

class QVBoxLayout;

// A scrolling column that builds its items only as they come near the view,
// a batch at a time, so a list of thousands opens as fast as a short one.
class LazyColumn final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int batchSize = 24;

    using Builder = std::function<QWidget*(int index)>;
    LazyColumn(int count, Builder builder, QWidget* parent = nullptr);

    int count() const { return _count; }
    int builtCount() const { return _built; }
    // Builds up to `index` (for jumps and tests).
    void ensureBuilt(int index);
    QVBoxLayout* columnLayout() const { return _layout; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _fill();

    int _count;
    Builder _builder;
    QVBoxLayout* _layout;
    int _built = 0;
};
