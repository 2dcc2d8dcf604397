// The CF-e SAT paths of the stand-in document server, as the server of a point of sale's SAT
// answers them: a coupon's TX2 text issued as a CF-e, its offline consult by integration id,
// its cancellation.

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QRegularExpression>

#include <utility>

namespace fakes::manager {

namespace {

Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

// The serial number of the SAT device behind this server.
const char* const kSerieSat = "900004019";

// Weights run 2 to 9 from the rightmost digit and then start again at 2. For "123" the sum is 3*2
// + 2*3 + 1*4 = 16, the remainder is 5 and the digit is 6. Remainders 0 and 1 give 0, which keeps
// the result to one digit. The input must be all digits, because digitValue gives -1 for anything
// else.
QString digitoModulo11(const QString& s)
{
    int soma = 0, peso = 2;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        soma += s[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return QString::number(resto < 2 ? 0 : 11 - resto);
}

}  // namespace

// The fault serves one request: enlatadaSat takes it and resets it. A second call before that
// replaces the first.
void FakeManagerServer::proximaFalhaSat(FalhaSat falha)
{
    std::lock_guard<std::mutex> l(m_);
    falhaSat_ = falha;
}

// Coupon numbers start again at 1 afterwards, since they come from the size of this map. The
// shared handle counter keeps going.
void FakeManagerServer::esqueceCuponsSat()
{
    std::lock_guard<std::mutex> l(m_);
    cuponsSat_.clear();
}

// An unknown id gives an empty string.
QString FakeManagerServer::chaveSat(const QString& idIntegracao) const
{
    std::lock_guard<std::mutex> l(m_);
    return cuponsSat_.value(idIntegracao).value(0);
}

std::optional<Resposta> FakeManagerServer::enlatadaSat(const Requisicao& r) const
{
    const QString d = delimitador_;
    // The SAT's text comes as the whole body, encoded in one piece: it holds no raw "=".
    const bool envio = r.metodo == "POST" && r.caminho.endsWith("/nfce/envia") && !r.corpo.contains('=');
    const bool consulta = r.metodo == "GET" && r.caminho.endsWith("/nfce/consultaoffline");
    // The field name is compared in exact case and must be the only one in the form. Any other
    // cancellation is left to the handlers after this one.
    const bool cancelamento = r.metodo == "POST" && r.caminho.endsWith("/nfce/cancela") && r.formulario.size() == 1
                              && r.formulario[0].first == QLatin1String("chavenota");
    if (!envio && !consulta && !cancelamento) return std::nullopt;

    std::lock_guard<std::mutex> l(m_);
    // The fault is consumed once the request is known to be a SAT one, even if that request is
    // then refused. Excecao returns before any state changes, so no coupon is issued or cancelled.
    const FalhaSat falha = std::exchange(falhaSat_, FalhaSat::Nenhuma);
    if (falha == FalhaSat::Excecao)
        return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManSATException") + d
                     + QStringLiteral("O equipamento SAT não respondeu."));
    // A cut reply keeps its first two fields. The change has been stored by then, so after a cut
    // send the coupon can still be found by the consult.
    auto corta = [&](const QString& resposta) {
        return texto(falha == FalhaSat::Cortada ? resposta.section(d, 0, 1) : resposta);
    };
    const auto recusa = [&](const QString& motivo) {
        return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManSATTx2Exception") + d + motivo);
    };

    if (envio) {
        QByteArray corpo = r.corpo;
        // Plus signs must be replaced before percent-decoding, or a real plus sent as %2B would
        // become a space too.
        corpo.replace('+', ' ');
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n"));
        const QStringList linhas = QString::fromUtf8(QByteArray::fromPercentEncoding(corpo)).split(quebra);
        // The first line with this name wins. Missing and empty both give an empty string, so the
        // checks below refuse them alike.
        auto valor = [&](const QString& chave) {
            for (const QString& linha : linhas)
                if (linha.startsWith(chave + QLatin1Char('='))) return linha.mid(chave.size() + 1);
            return QString();
        };
        const QString id = valor(QStringLiteral("IdIntegracao"));
        // SALVAR must be the very last line: a line break after it would add an empty last element
        // and the text would be refused.
        if (linhas.value(0) != QLatin1String("Formato=tx2") || id.isEmpty() || !linhas.contains(QStringLiteral("INCLUIR"))
            || linhas.last() != QLatin1String("SALVAR"))
            return recusa(QStringLiteral("Arquivo TX2 sem Formato, IdIntegracao, INCLUIR ou SALVAR."));
        for (const char* exigida : {"versaoDadosEnt_A03", "CNPJ_B11", "signAC_B12", "numeroCaixa_B14", "CNPJ_C02"})
            if (valor(QString::fromLatin1(exigida)).isEmpty())
                return recusa(QStringLiteral("Campo %1 não informado.").arg(QLatin1String(exigida)));
        if (!linhas.contains(QStringLiteral("INCLUIRITEM")) || !linhas.contains(QStringLiteral("INCLUIRPARTE=PAGAMENTO")))
            return recusa(QStringLiteral("CF-e sem itens ou sem pagamentos."));
        // An id is issued once, so a client whose reply was cut gets this refusal if it sends
        // again and has to consult instead.
        if (cuponsSat_.contains(id))
            return recusa(QStringLiteral("IdIntegracao %1 já emitido.").arg(id));
        // Cancelling keeps the entry in the map, so the number goes on rising.
        const int numero = int(cuponsSat_.size()) + 1;
        const QDateTime agora = QDateTime::currentDateTime();
        // The parts add up to 2 + 4 + 14 + 2 + 9 + 6 + 6 = 43 digits, and the check digit makes
        // 44. The last part stays within six digits: number 1 gives 100000 + 7919 = 107919.
        const QString semDigito = QStringLiteral("35") + agora.toString(QStringLiteral("yyMM"))
                                  + valor(QStringLiteral("CNPJ_C02")).rightJustified(14, QLatin1Char('0')).right(14)
                                  + QStringLiteral("59") + QLatin1String(kSerieSat)
                                  + QString::number(numero).rightJustified(6, QLatin1Char('0'))
                                  + QString::number(100000 + numero * 7919 % 900000);
        const QString chave = semDigito + digitoModulo11(semDigito);
        const int handle = proximoHandle_++;
        // The offline consult returns this list in this order. Index 0 is the key that chaveSat
        // and the cancellation look for, 2 the situation code and 9 the message, both rewritten on
        // cancelling.
        cuponsSat_[id] = {chave,
                          QString::number(handle),
                          QStringLiteral("06000"),
                          QStringLiteral("Emitido com sucesso"),
                          agora.toString(QStringLiteral("yyyy-MM-dd")),
                          agora.toString(QStringLiteral("hh:mm:ss")),
                          QString::number(numero).rightJustified(6, QLatin1Char('0')),
                          QLatin1String(kSerieSat),
                          QString(),
                          QStringLiteral("Autorizado o uso do CF-e")};
        // Only the stored code changes. The reply below still says 06000, so the client sees the
        // difference when it consults.
        if (falha == FalhaSat::EmitidoCancelado) cuponsSat_[id][2] = QStringLiteral("07000");
        return corta(QStringLiteral("13524%1").arg(handle, 10, 10, QLatin1Char('0')) + d + chave + d + QStringLiteral("06000") + d
                     + QStringLiteral("Emitido com sucesso + conteudo notas."));
    }
    if (consulta) {
        const QString filtro = r.parametro(QStringLiteral("filtro"));
        if (r.parametro(QStringLiteral("consulta")) != QLatin1String("sat") || !filtro.startsWith(QLatin1String("idintegracao=")))
            return texto(QStringLiteral("Nenhum registro foi encontrado"));
        const QString id = filtro.mid(13);
        if (!cuponsSat_.contains(id)) return texto(QStringLiteral("Nenhum registro foi encontrado"));
        const QStringList& c = cuponsSat_[id];
        // The cut keeps three fields here, not the two of corta, so the situation code still
        // arrives.
        return texto(falha == FalhaSat::Cortada ? c.mid(0, 3).join(d) : c.join(d));
    }
    const QString chave = r.campo(QStringLiteral("chavenota"));
    // The map is keyed by integration id, so the access key has to be searched for in the values.
    for (auto it = cuponsSat_.begin(); it != cuponsSat_.end(); ++it) {
        if (it->value(0) != chave) continue;
        // A coupon already at 07000, by an earlier cancellation or by EmitidoCancelado, is
        // answered 07007 with an empty protocol field.
        if (it->value(2) != QLatin1String("06000"))
            return texto(QString() + d + QStringLiteral("07007") + d + QStringLiteral("Cupom já cancelado."));
        (*it)[2] = QStringLiteral("07000");
        (*it)[9] = QStringLiteral("Cupom cancelado com sucesso");
        return corta(QStringLiteral("13524%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0')) + d + QStringLiteral("07000") + d
                     + QStringLiteral("Cupom cancelado com sucesso"));
    }
    return texto(QString() + d + QStringLiteral("07004") + d + QStringLiteral("Cupom não encontrado no SAT."));
}

}  // namespace fakes::manager
