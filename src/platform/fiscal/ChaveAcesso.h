#pragma once
// The NF-e access key and its parts: state, year and month of emission, issuer (CNPJ, or
// CPF with leading zeros), model, series, number, emission form, numeric code and check
// digit (2, 4, 14, 2, 3, 9, 1, 8 and 1 digits).
//
// The numeric code rule is inline so that the demo database's seed keeps it without the
// fiscal library.

#include <QString>
#include <QStringList>

namespace platform::fiscal {

// Why the numeric code (cNF) cannot go with the note's number, empty when it can. The
// authority refuses a code equal to the number and the trivial ones: every digit the same,
// or a run of consecutive digits up or down (12345678, 87654321...). The CT-e's cCT and the
// MDF-e's cMDF follow the same rule; `nome` names the code in the text.
inline QString ProblemaCodigoNumerico(const QString& cNF, const QString& nNF, const QString& nome = QStringLiteral("cNF"))
{
    const QString c = cNF.trimmed();
    if (c.isEmpty() || c.size() > 8) return QStringLiteral("%1 %2 não tem de 1 a 8 dígitos").arg(nome, c);
    for (QChar ch : c)
        if (!ch.isDigit() || ch.unicode() > '9') return QStringLiteral("%1 %2 não é numérico").arg(nome, c);
    const QString d = c.rightJustified(8, QLatin1Char('0'));
    bool iguais = true, sobe = true, desce = true;
    for (int i = 1; i < d.size(); ++i) {
        const int passo = d[i].unicode() - d[i - 1].unicode();
        iguais = iguais && passo == 0;
        sobe = sobe && passo == 1;
        desce = desce && passo == -1;
    }
    if (iguais || sobe || desce) return QStringLiteral("%1 %2 é uma sequência trivial, que a SEFAZ recusa").arg(nome, d);
    bool ok = false;
    const qulonglong numero = nNF.trimmed().toULongLong(&ok);
    if (ok && numero == d.toULongLong()) return QStringLiteral("%1 %2 igual ao número do documento (%3)").arg(nome, d, nNF.trimmed());
    return {};
}

struct TPartesChave {
    QString cUF, AAMM, emitente, mod, serie, nNF, tpEmis, cNF;
};

// The parts of a key of 44 digits (the check digit is not among them).
TPartesChave PartesDaChave(const QString& chave44);

// The 44 digits of the key from its parts, each padded with zeros to its width. A part that
// is not digits or is wider raises EFiscal naming it.
QString MontarChaveAcesso(const TPartesChave& partes);

// The first part (in the key's order) that is missing, not digits or wider than its place;
// -1 when none. Its name as the texts give it ("número", "código numérico").
int ParteInvalidaDaChave(const TPartesChave& partes);
QString NomeParteDaChave(int indice);

// The parts where the key and the document's fields disagree, each as "série (chave 002,
// documento 001)"; empty when they agree. The document's parts are compared padded as in the key.
QStringList DivergenciasDaChave(const QString& chave44, const TPartesChave& documento);

// A random numeric code for the note numbered nNF that passes ProblemaCodigoNumerico.
QString SortearCodigoNumerico(const QString& nNF);

// The key of the same note in another emission form: that form, a new numeric code and its
// check digit. A key that is not 44 digits raises EFiscal.
QString ChaveEmOutraForma(const QString& chave44, int tpEmis);

}  // namespace platform::fiscal
