#pragma once

#include "widget_extension/hijri_info.h"
#include "widget_extension/widget_view.h"

// The Hijri Date widget: today's Hijri date, tonight's moon and the next Islamic date.
class HijriDateView final : public WidgetView {
    Q_OBJECT
public:
    explicit HijriDateView(QWidget* parent = nullptr);
    void setEntry(const HijriEntry& entry);
    const HijriEntry& entry() const { return _entry; }
    bool showsCountdown() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HijriEntry _entry;
};
