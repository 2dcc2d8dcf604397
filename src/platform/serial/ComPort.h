#pragma once
// A serial port the screens read devices from (a bar-code reader), a packet splitter on it
// and an indicator that follows its connection. The port is read from the event loop of the
// thread that owns it, so every event arrives on the user-interface thread.

#include "platform/ui/Guard.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace platform::serial {

// A port that could not be opened or set up; what() names the port and the reason.
class ComPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TStopBits { One, OneAndHalf, Two };
enum class TParity { None, Even, Odd, Mark, Space };
enum class TFlowControl { None, Hardware, Software };

class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject* owner = nullptr, const QString& name = {});
    ~TComPort() override;

    // Settings; applied when the port opens (and at once while it is open).
    QString Port = QStringLiteral("COM2");
    int BaudRate = 9600;
    int DataBits = 8;
    TStopBits StopBits = TStopBits::One;
    TParity Parity = TParity::None;
    TFlowControl FlowControl = TFlowControl::Hardware;

    // Raises ComPortError when the port does not exist, is in use or refuses a setting;
    // the port is closed again then.
    void Open();
    void Close();
    bool Connected() const;
    // Bytes read since the port was opened (what the packet splitter has been given).
    qint64 BytesRead() const { return bytesRead_; }

    // The device name a port name stands for: "COM1" is the first serial line of this
    // system, a path is taken as it is.
    static QString DeviceName(const QString& port);

private:
    friend class TComDataPacket;
    friend class TComLed;
    void read();
    void apply();
    void connection(bool connected);
    QSerialPort serial_;
    qint64 bytesRead_ = 0;
    std::vector<std::function<void(const QByteArray&)>> readers_;
    std::vector<std::function<void(bool)>> watchers_;
};

// Splits what a port reads into packets: the text after StartString (when set) up to
// StopString. A packet without its stop string waits for the rest.
class TComDataPacket : public QObject {
    Q_OBJECT
public:
    TComDataPacket(TComPort* port, QObject* owner = nullptr, const QString& name = {});
    QString StartString;
    QString StopString;
    // Text kept while a packet is incomplete; beyond it the oldest characters are dropped.
    int MaxBuffer = 4096;
    std::function<void(QObject* sender, const QString& packet)> OnPacket;
    // What is waiting for its stop string.
    QString Pending() const { return buffer_; }
    void Clear() { buffer_.clear(); }
    // Bytes as the port read them: every packet they complete goes to OnPacket.
    void Receive(const QByteArray& bytes);

private:
    QString buffer_;
};

// On while its port is connected; OnChange fires when that changes.
class TComLed : public QObject {
    Q_OBJECT
public:
    TComLed(TComPort* port, QObject* owner = nullptr, const QString& name = {});
    bool State() const { return state_; }
    std::function<void(QObject* sender, bool state)> OnChange;

private:
    bool state_ = false;
};

}  // namespace platform::serial
