#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The device's heading and tilt sensors. Readings arrive as signals on the
// event loop between start() and stop().
class CompassSensors : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the device has a magnetic compass at all.
    virtual bool hasCompass() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // This desktop has neither a compass nor an accelerometer.
    static std::shared_ptr<CompassSensors> desktop();

signals:
    // A compass reading; `hasHeading` is false for a reading without a heading.
    void compassRead(double headingDegrees, bool hasHeading);
    void compassFailed(const QString& error);
    // Accelerations along the device's axes, in m/s².
    void accelerationRead(double x, double y, double z);
};

// A sensor set without sensors: never reads anything.
class NoCompassSensors final : public CompassSensors {
    Q_OBJECT
public:
    using CompassSensors::CompassSensors;
    bool hasCompass() const override { return false; }
    void start() override {}
    void stop() override {}
};

// Readings a test sends on purpose; records start and stop.
class FakeCompassSensors final : public CompassSensors {
    Q_OBJECT
public:
    using CompassSensors::CompassSensors;
    bool hasCompass() const override { return compassPresent; }
    void start() override
    {
        running = true;
        ++startCount;
    }
    void stop() override { running = false; }

    void sendHeading(double degrees) { emit compassRead(degrees, true); }
    void sendReadingWithoutHeading() { emit compassRead(0, false); }
    void sendError(const QString& error) { emit compassFailed(error); }
    void sendAcceleration(double x, double y, double z) { emit accelerationRead(x, y, z); }

    bool compassPresent = true;
    bool running = false;
    int startCount = 0;
};
