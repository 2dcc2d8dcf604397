#pragma once
// What both managers' printing asks of a document and of the company: which documents can be
// printed, the company's print options, and the time stamp of merged files' names.

#include "platform/data/DataSet.h"
#include "platform/data/Query.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QString>

namespace edoc_manager::impressao {

namespace data = platform::data;

inline QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); }
inline int inteiro(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsInteger(); }

// Authorised, or issued in a contingency form and so printable before its authorisation.
inline bool notaImprimivel(data::DataSet& q) { return campo(q, "SITUACAO") == QLatin1String("A") || inteiro(q, "FORMA_EMISSAO") != 1; }

// A CT-e is printed when it is authorised or cancelled, or issued in a contingency form.
inline bool cteImprimivel(data::DataSet& q)
{
    const QString s = campo(q, "SITUACAO");
    return s == QLatin1String("A") || s == QLatin1String("C") || inteiro(q, "FORMA_EMISSAO") != 1;
}

// A manifest is printed when it is closed, authorised or cancelled, or issued in a contingency form.
inline bool mdfeImprimivel(data::DataSet& q)
{
    const QString s = campo(q, "SITUACAO_MDFE");
    return s == QLatin1String("E") || s == QLatin1String("A") || s == QLatin1String("C") || inteiro(q, "FORMA_EMISSAO") != 1;
}

// The company's print options: the documents as one merged PDF, and cancelled notes stamped.
struct Opcoes {
    bool pdf = false;
    bool tarjaCancelada = false;
};

inline Opcoes opcoes(data::DataSet& q)
{
    data::Query p(QStringLiteral("Data_Base"));
    p.SQL.Add("SELECT NVL(IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF, NVL(NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA");
    p.SQL.Add("  FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :empresa");
    p.ParamByName(QStringLiteral("empresa")).SetAsFloat(q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    p.Open();
    if (p.IsEmpty()) return {};
    return {p.FieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF")).AsInteger() != 0,
            p.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA")).AsInteger() == 1};
}

// A report font of the managers' reports built in code.
inline platform::report::ReportFont fonte(double pt, bool negrito = false)
{
    platform::report::ReportFont f;
    f.pointSize = pt;
    f.bold = negrito;
    return f;
}

inline QString agora() { return QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")); }

inline constexpr const char* kNenhumSelecionado = "Nenhum Documento Selecionado para ser Impresso!";
// The list keys of the notes and automatic CT-e printed from the database as conference
// copies, and of the manual CT-e.
inline constexpr int kChaveConferencia = 5;
inline constexpr int kChaveConferenciaManual = 25;

// The action buttons of a manager off while the action runs and on again however it ends.
template <class Gerenciador>
class BotoesDesligados {
public:
    explicit BotoesDesligados(Gerenciador& f) : f_(f) { f_.habilitarBotoes(false, false); }
    ~BotoesDesligados() { f_.habilitarBotoes(true, false); }
    BotoesDesligados(const BotoesDesligados&) = delete;
    BotoesDesligados& operator=(const BotoesDesligados&) = delete;

private:
    Gerenciador& f_;
};

}  // namespace edoc_manager::impressao
