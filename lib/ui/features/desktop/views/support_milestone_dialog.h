#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

// Thanks the user on an install-day milestone and invites support.
class SupportMilestoneDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 440;

    explicit SupportMilestoneDialog(int days, QWidget* parent = nullptr);
    int days() const { return _days; }

    // True for "Support development", false for "Remember us in your duas",
    // none when dismissed by a click outside or Escape.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, int days);

private:
    int _days;
};
