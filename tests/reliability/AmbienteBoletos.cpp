/*
 * Clicks "Documentos" in a child process and then checks the shared database against what the fake
 * service recorded. The parent seeds a template through AmbienteNFe; reinicia() must run before
 * servico(), inclusoes() or incoerencias(), since it creates the service and puts its address in
 * the environment. A child started in mode kModo inherits that environment and runs the handler
 * registered here. Afterwards the parent reads the titles from the database file and compares them
 * with the service.
 */
#include "AmbienteBoletos.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedBoletos.h"
#include "support/ArquivosAbertos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reliab {

namespace {

constexpr const char* kCnpjSh = "11222333000181";
constexpr const char* kTokenSh = "0123456789abcdef0123456789abcdef";
const int kTitulos[] = {erp::kBoletoTitulo237, erp::kBoletoTitulo104};

// Runs once, on the template database, so each reinicia() brings these changes back with the copy.
void preparaBoletos(platform::data::Connection& conn)
{
    // Both accounts register at the service, still in homologation; the note is authorised.
    erp::exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = SEQUENCIAL_CONTA_CORRENTE "
                    "WHERE SEQUENCIAL_CONTA_CORRENTE IN (101, 102)");
    erp::exec(conn, "UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 0");
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {erp::Value(erp::kBoletoNota)});
}

// "Documentos" on the note.
const RegistraModo kDocumentos(AmbienteBoletos::kModo, [](const Contexto& c) {
    ArquivosAbertos abertos;
    GerenteNFe g(c);
    g.gerencia({erp::kBoletoNota}, [&](edoc_manager::TF_eDoc_Nativo& f) {
        // Armed once the form is open, so no statement of the opening can meet the barrier. The
        // text narrows it to the first write naming that column.
        if (c.argumentos.contains(QStringLiteral("barreira"))) armaBarreira(c.pasta, QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"));
        // Counting starts here: parada 1 is the first commit after this point, not one made while
        // the manager opened.
        armaParada(c.parada);
        f.btnDocumentos->Click();
    });
    for (const QString& a : abertos.arquivos) std::printf("aberto: %s\n", qPrintable(a));
    return 0;
});

}  // namespace

// Initialised from a literal, so it is set before any dynamic initialisation and kDocumentos above
// can already use it.
const char* const AmbienteBoletos::kModo = "boletos-documentos";

AmbienteBoletos::AmbienteBoletos() : nfe_({}, preparaBoletos) {}

AmbienteBoletos::~AmbienteBoletos()
{
    // The environment belongs to the whole process, and children started by a later test would
    // inherit these.
    for (const char* a : {"NORVA_PLUGBOLETO_API_HOMOLOGACAO", "NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO", "NORVA_PLUGBOLETO_CNPJ_SH",
                          "NORVA_PLUGBOLETO_TOKEN_SH", "NORVA_PLUGBOLETO_PAUSA_INCLUSAO", "NORVA_PLUGBOLETO_PAUSA_IMPRESSAO"})
        qunsetenv(a);
}

void AmbienteBoletos::reinicia()
{
    nfe_.reinicia();
    // The old service goes before the new one is made; the assignment alone would build the second
    // while the first still existed.
    servico_.reset();
    servico_ = std::make_unique<fakes::plugboleto::FakePlugBoleto>(QString::fromLatin1(kCnpjSh), QString::fromLatin1(kTokenSh));
    // The children take the service's address and the short pauses from their environment.
    qputenv("NORVA_PLUGBOLETO_API_HOMOLOGACAO", servico_->url().toUtf8());
    qputenv("NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO", servico_->url().toUtf8());
    qputenv("NORVA_PLUGBOLETO_CNPJ_SH", kCnpjSh);
    qputenv("NORVA_PLUGBOLETO_TOKEN_SH", kTokenSh);
    qputenv("NORVA_PLUGBOLETO_PAUSA_INCLUSAO", "1");
    qputenv("NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "1");
}

std::vector<AmbienteBoletos::Titulo> AmbienteBoletos::titulos() const
{
    auto conn = erp::openDatabase(arquivoBanco(pasta()).toStdString());
    std::vector<Titulo> out;
    for (int seq : kTitulos) {
        Titulo t;
        t.seq = seq;
        const erp::Value s(seq);
        t.numero = erp::scalar(*conn, "SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {s})
                       .toString()
                       .trimmed();
        t.id = erp::scalar(*conn, "SELECT ID_INTEGRACAO_PLUGBOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                           {s})
                   .toString()
                   .trimmed();
        t.reservado = !erp::scalar(*conn, "SELECT RESERVA_PLUGBOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                   {s})
                           .isNull();
        t.guardados = int(
            erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1", {s}).toDouble());
        t.pdf = erp::scalar(*conn,
                            "SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1 "
                            "ORDER BY ID_TITULO_RECEBER_BOLETO",
                            {s})
                    .toBytes();
        out.push_back(t);
    }
    return out;
}

QString AmbienteBoletos::incoerencias() const
{
    QStringList faltas;
    const QMap<QString, QString> registrados = servico_->registrados();
    for (const Titulo& t : titulos()) {
        // A title without a link passes. An id the service does not know yields an empty text,
        // which an empty numero would equal, so numero is tested on its own first.
        if (!t.id.isEmpty() && (t.numero.isEmpty() || registrados.value(t.id) != t.numero))
            faltas << QStringLiteral("%1 (nosso número \"%2\") ligado a %3, que o serviço tem como \"%4\"")
                          .arg(t.seq)
                          .arg(t.numero, t.id, registrados.value(t.id, QStringLiteral("nada")));
        if (t.guardados > 1) faltas << QStringLiteral("%1 com %2 boletos guardados").arg(t.seq).arg(t.guardados);
        // A stored boleto with no link is reported too; a linked title with none stored is not.
        if (t.guardados > 0 && (t.id.isEmpty() || t.pdf != fakes::plugboleto::FakePlugBoleto::pdf(t.id)))
            faltas << QStringLiteral("%1 guardou um boleto que não é o do serviço para %2").arg(t.seq).arg(t.id);
    }
    return faltas.join(QLatin1Char('\n'));
}

int AmbienteBoletos::inclusoes(const QString& numero) const
{
    int n = 0;
    for (const auto& r : servico_->requisicoes()) {
        if (r.caminho != "/api/v1/boletos/lote") continue;
        // Entries are counted, not requests: one batch naming numero twice gives 2, and a body
        // that is not a JSON array gives 0.
        const QJsonArray a = QJsonDocument::fromJson(QString::fromLatin1(r.corpo).toUtf8()).array();
        for (const QJsonValue& b : a) n += b.toObject().value(QStringLiteral("TituloNossoNumero")).toString() == numero ? 1 : 0;
    }
    return n;
}

}  // namespace reliab
