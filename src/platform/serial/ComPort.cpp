/*
 * Opens and configures a serial port, passes on the bytes it reads and reports when it connects or
 * disconnects. Incoming bytes go from readyRead through read() to the registered readers, where a
 * TComDataPacket gathers them and calls OnPacket for complete packets. Open and Close tell the
 * watchers, through which a TComLed keeps its state. Packets and leds register themselves with the
 * port when constructed, so the port must exist first.
 */
#include "platform/serial/ComPort.h"

#include <QPointer>
#include <QRegularExpression>

namespace platform::serial {

TComPort::TComPort(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
    connect(&serial_, &QSerialPort::readyRead, this, [this] { ui::run([this] { read(); }); });
    // A device that goes away (a reader unplugged) closes the port.
    connect(&serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Errors that come while the port is not open, such as a failed open, are left to Open to
        // report.
        if (e == QSerialPort::ResourceError && serial_.isOpen()) ui::run([this] { Close(); });
    });
}

TComPort::~TComPort()
{
    // Closes the device directly rather than through Close, so no watcher is called during
    // destruction.
    if (serial_.isOpen()) serial_.close();
}

QString TComPort::DeviceName(const QString& port)
{
    // Numbers are shifted by one: "COM3" becomes /dev/ttyS2. "COM0" and "COM01" do not match and
    // are returned as written, like a path.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(port.trimmed());
    if (m.hasMatch()) return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return port.trimmed();
}

// Runs on a port that is already open, because the DTR line can be set only then. The first
// setting refused throws, and Open closes the port again.
void TComPort::apply()
{
    auto falha = [this](const char* what) {
        throw ComPortError(QStringLiteral("Porta %1: %2 (%3)").arg(Port, QString::fromLatin1(what), serial_.errorString()).toStdString());
    };
    if (!serial_.setBaudRate(BaudRate)) falha("velocidade não aceita");
    // The enumerators of QSerialPort::DataBits equal the number of bits, so 8 casts to Data8.
    if (!serial_.setDataBits(QSerialPort::DataBits(DataBits))) falha("bits de dados não aceitos");
    const QSerialPort::StopBits stop = StopBits == TStopBits::One          ? QSerialPort::OneStop
                                       : StopBits == TStopBits::OneAndHalf ? QSerialPort::OneAndHalfStop
                                                                           : QSerialPort::TwoStop;
    if (!serial_.setStopBits(stop)) falha("bits de parada não aceitos");
    // Indexed by the value of TParity, so the two orders must stay the same; fluxos follows
    // TFlowControl in the same way.
    static const QSerialPort::Parity paridades[] = {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                                                    QSerialPort::MarkParity, QSerialPort::SpaceParity};
    if (!serial_.setParity(paridades[int(Parity)])) falha("paridade não aceita");
    static const QSerialPort::FlowControl fluxos[] = {QSerialPort::NoFlowControl, QSerialPort::HardwareControl,
                                                      QSerialPort::SoftwareControl};
    if (!serial_.setFlowControl(fluxos[int(FlowControl)])) falha("controle de fluxo não aceito");
    // The reader is powered by its handshake lines: DTR stays off, RTS follows the flow control.
    serial_.setDataTerminalReady(false);
}

void TComPort::Open()
{
    if (serial_.isOpen()) return;
    serial_.setPortName(DeviceName(Port));
    serial_.setBaudRate(BaudRate);
    if (!serial_.open(QIODevice::ReadWrite)) {
        const QString motivo = serial_.errorString();
        throw ComPortError(QStringLiteral("Porta %1 não pôde ser aberta: %2").arg(Port, motivo).toStdString());
    }
    try {
        apply();
    } catch (...) {
        // Watchers need no call here, since connection(true) is reached only after every setting
        // was accepted.
        serial_.close();
        throw;
    }
    bytesRead_ = 0;
    connection(true);
}

void TComPort::Close()
{
    // A second Close does nothing, so watchers are told once for each closing.
    if (!serial_.isOpen()) return;
    serial_.close();
    connection(false);
}

bool TComPort::Connected() const { return serial_.isOpen(); }

void TComPort::connection(bool connected)
{
    // Goes over a copy, because a callback may create another led on this port and grow the vector
    // during the loop. read() copies its readers for the same reason.
    for (const auto& w : std::vector(watchers_)) w(connected);
}

void TComPort::read()
{
    const QByteArray bytes = serial_.readAll();
    if (bytes.isEmpty()) return;
    bytesRead_ += bytes.size();
    for (const auto& r : std::vector(readers_)) r(bytes);
}

TComDataPacket::TComDataPacket(TComPort* port, QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
    // The port never removes a reader, so the guarded pointer turns the entry of a destroyed
    // packet into a call that does nothing.
    QPointer<TComDataPacket> self(this);
    port->readers_.push_back([self](const QByteArray& b) {
        if (self) self->Receive(b);
    });
}

// Packets may arrive in pieces or several at once. With "\r" as the stop string and no start
// string, "78" followed by "91\r5" gives the packet "7891" and leaves "5" waiting.
void TComDataPacket::Receive(const QByteArray& bytes)
{
    // Readers send plain ASCII; Latin-1 keeps every byte one character.
    buffer_ += QString::fromLatin1(bytes);
    for (;;) {
        qsizetype inicio = 0;
        if (!StartString.isEmpty()) {
            inicio = buffer_.indexOf(StartString);
            if (inicio < 0) {
                // Nothing starts a packet yet: only what could begin the start string is kept.
                buffer_ = buffer_.right(StartString.size() - 1);
                return;
            }
            inicio += StartString.size();
        }
        // Without a stop string there is no end to wait for: what has arrived after the start
        // string is the packet.
        if (StopString.isEmpty()) {
            const QString packet = buffer_.mid(inicio);
            buffer_.clear();
            if (!packet.isEmpty() && OnPacket) OnPacket(this, packet);
            return;
        }
        const qsizetype fim = buffer_.indexOf(StopString, inicio);
        if (fim < 0) break;
        const QString packet = buffer_.mid(inicio, fim - inicio);
        // The packet leaves the buffer before OnPacket runs, so a handler that calls Clear or
        // Pending sees only what follows it.
        buffer_.remove(0, fim + StopString.size());
        if (OnPacket) OnPacket(this, packet);
    }
    if (buffer_.size() > MaxBuffer) buffer_ = buffer_.right(MaxBuffer);
}

TComLed::TComLed(TComPort* port, QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
    // The starting state is taken from the port without firing OnChange; later only a real change
    // fires it, after state_ is updated.
    state_ = port->Connected();
    QPointer<TComLed> self(this);
    port->watchers_.push_back([self](bool on) {
        if (!self || self->state_ == on) return;
        self->state_ = on;
        if (self->OnChange) self->OnChange(self, on);
    });
}

}  // namespace platform::serial
