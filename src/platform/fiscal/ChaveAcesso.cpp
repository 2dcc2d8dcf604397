/*
 * Cuts 44-digit access keys into their parts, builds keys from parts and compares a key with a
 * document's fields. One table of fields and widths drives all of it, so cutting, checking,
 * padding and naming share the same order; the widths add up to 43 and the check digit makes 44.
 * Changing the emission form runs the whole path: cut, replace two parts, reassemble with a new
 * digit.
 */
#include "platform/fiscal/ChaveAcesso.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/LeiauteNFe.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <iterator>

namespace platform::fiscal {

namespace {

struct Parte {
    QString TPartesChave::*campo;
    int tamanho;
    const char* nome;
};

// In the order of the key.
const Parte kPartes[] = {
    {&TPartesChave::cUF, 2, "UF"},
    {&TPartesChave::AAMM, 4, "ano e mês de emissão"},
    {&TPartesChave::emitente, 14, "CNPJ ou CPF do emitente"},
    {&TPartesChave::mod, 2, "modelo"},
    {&TPartesChave::serie, 3, "série"},
    {&TPartesChave::nNF, 9, "número"},
    {&TPartesChave::tpEmis, 1, "forma de emissão"},
    {&TPartesChave::cNF, 8, "código numérico"},
};

bool soDigitos(const QString& s)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]+$"));
    return forma.match(s).hasMatch();
}

void conferirChave44(const QString& chave44)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    if (!forma.match(chave44).hasMatch()) throw EFiscal(QStringLiteral("Chave de acesso sem os 44 dígitos: %1").arg(chave44));
}

}  // namespace

TPartesChave PartesDaChave(const QString& chave44)
{
    conferirChave44(chave44);
    TPartesChave p;
    int de = 0;
    for (const Parte& parte : kPartes) {
        // Offsets follow from the widths: the series starts at 22, the number at 25, the numeric
        // code at 35. Position 43, the check digit, is neither returned nor verified here.
        p.*parte.campo = chave44.mid(de, parte.tamanho);
        de += parte.tamanho;
    }
    return p;
}

int ParteInvalidaDaChave(const TPartesChave& partes)
{
    for (int i = 0; i < int(std::size(kPartes)); ++i) {
        const QString v = (partes.*kPartes[i].campo).trimmed();
        if (v.isEmpty() || !soDigitos(v) || v.size() > kPartes[i].tamanho) return i;
    }
    return -1;
}

QString NomeParteDaChave(int indice)
{
    return indice >= 0 && indice < int(std::size(kPartes)) ? QString::fromUtf8(kPartes[indice].nome) : QString();
}

QString MontarChaveAcesso(const TPartesChave& partes)
{
    QString base;
    for (const Parte& parte : kPartes) {
        const QString v = (partes.*parte.campo).trimmed();
        if (v.isEmpty() || !soDigitos(v) || v.size() > parte.tamanho)
            throw EFiscal(QStringLiteral("chave de acesso: %1 ausente ou inválido (%2).").arg(QString::fromUtf8(parte.nome), v));
        base += v.rightJustified(parte.tamanho, QLatin1Char('0'));
    }
    return base + QString::number(DigitoChaveAcesso(base));
}

QStringList DivergenciasDaChave(const QString& chave44, const TPartesChave& documento)
{
    const TPartesChave chave = PartesDaChave(chave44);
    QStringList r;
    for (const Parte& parte : kPartes) {
        const QString v = (documento.*parte.campo).trimmed();
        // Only a well-formed value is padded: series "1" becomes "001" and can match, while an
        // empty or too wide one stays as it is and is reported.
        const QString daNota = soDigitos(v) && v.size() <= parte.tamanho ? v.rightJustified(parte.tamanho, QLatin1Char('0')) : v;
        if (daNota != chave.*parte.campo)
            r << QStringLiteral("%1 (chave %2, documento %3)").arg(QString::fromUtf8(parte.nome), chave.*parte.campo, daNota);
    }
    return r;
}

QString SortearCodigoNumerico(const QString& nNF)
{
    for (;;) {
        // The bound is exclusive: draws run from 0 to 99999999, and 42 becomes "00000042". At most
        // 17 values are refused (10 repeated digits, 6 runs, the note's number), so the loop soon
        // ends.
        const QString c = QString::number(QRandomGenerator::system()->bounded(100000000u)).rightJustified(8, QLatin1Char('0'));
        if (ProblemaCodigoNumerico(c, nNF).isEmpty()) return c;
    }
}

QString ChaveEmOutraForma(const QString& chave44, int tpEmis)
{
    TPartesChave p = PartesDaChave(chave44);
    // A form that is not a single digit, such as 10 or -1, is refused when the key is reassembled.
    p.tpEmis = QString::number(tpEmis);
    p.cNF = SortearCodigoNumerico(p.nNF);
    return MontarChaveAcesso(p);
}

}  // namespace platform::fiscal
