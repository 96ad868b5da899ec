#pragma once

#include <QString>

#include <stdexcept>

// The login item refused a change; the text says why, for the user.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the program starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // Throws LoginItemError when the change cannot be made.
    virtual void setEnabled(bool enabled) = 0;
};

// An XDG autostart entry, <autostart folder>/velunor.desktop, that starts this program.
class AutostartLoginItem final : public LoginItem {
public:
    // $XDG_CONFIG_HOME/autostart.
    static QString defaultFolder();

    explicit AutostartLoginItem(QString folder = defaultFolder(), QString program = {});

    QString entryPath() const;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    // The entry's text for a program path; the path is quoted as the desktop entry format asks.
    static QByteArray entryText(const QString& program);

private:
    QString _folder;
    QString _program;
};
