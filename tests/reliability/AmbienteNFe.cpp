/*
 * Prepares a folder that parent and child processes share, and drives the manager form on it.
 * AmbienteNFe seeds a template database once and writes the settings files; reinicia() must then
 * copy the template into place before a child starts. In the child, GerenteNFe reads ambiente.ini,
 * opens the same database and runs the caller's action while the modal form is shown. What the
 * form reports goes to stdout for the parent, whose query methods compare the notes in the file
 * with those the fake authority holds.
 */
#include "AmbienteNFe.h"

#include "U_eDoc_Nativo.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "erp/CertificadoTeste.h"
#include "erp/Erp.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/SeedTemplate.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>

namespace reliab {

namespace {

// A fixed day keeps the seeded data independent of the clock.
const QDate kHoje(2025, 3, 14);

QString ambiente(const QString& pasta) { return QDir(pasta).filePath(QStringLiteral("ambiente.ini")); }

}  // namespace

// Undoes argumentosDe(), which carries the ids over the child's command line. A text that is not a
// number becomes 0.
std::vector<int> idsDe(const QStringList& argumentos)
{
    std::vector<int> ids;
    for (const QString& a : argumentos) ids.push_back(a.toInt());
    return ids;
}

QStringList argumentosDe(const std::vector<int>& ids)
{
    QStringList a;
    for (int id : ids) a << QString::number(id);
    return a;
}

AmbienteNFe::AmbienteNFe(const std::vector<int>& ids, const std::function<void(platform::data::Connection&)>& prepara)
{
    pasta_ = base_.filePath(QStringLiteral("rodada"));
    // Kept outside the folder the children work in, so a run changes only the copy.
    modelo_ = base_.filePath(QStringLiteral("modelo.db"));
    QDir().mkpath(pasta_);
    {
        // The block closes the connection before the template is copied: reinicia() takes this one
        // file and not a write-ahead log beside it.
        auto conn = erp::openDatabase(modelo_.toStdString());
        erp::SeedOptions o;
        o.invoices = 30;
        o.today = kHoje;
        testsupport::seedDemo(*conn, o);
        for (int id : ids) erp::seedTx2VendaSimples(*conn, id);
        if (prepara) prepara(*conn);
    }
    erp::CertificadoTeste c;
    c.caminho = QDir(pasta_).filePath(QStringLiteral("empresa1.pfx"));
    c.senha = QStringLiteral("senha-da-empresa-1");
    c.cnpj = QStringLiteral("11222333000181");
    // The certificate must exist before the authority can trust it. A failure at any step returns
    // with pronto_ still false.
    if (!erp::criaCertificadoTeste(c) || !sefaz_.confiaPkcs12(c.caminho, c.senha) || !sefaz_.start()) return;
    QFile f(QDir(pasta_).filePath(QStringLiteral("servidores.txt")));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(("uf MS MS\nws MS 2 NfeStatusServico " + sefaz_.urlStatus() + "\nws MS 2 NfeAutorizacao " +
             sefaz_.urlAutorizacao() + "\nws MS 2 NfeRetAutorizacao " + sefaz_.urlRetAutorizacao() +
             "\nws MS 2 NfeConsultaProtocolo " + sefaz_.urlConsulta() + "\nws MS 2 RecepcaoEvento " +
             sefaz_.urlEvento() + "\n")
                .toUtf8());
    f.close();
    QSettings ini(QDir(pasta_).filePath(QStringLiteral("nfeConfig.ini")), QSettings::IniFormat);
    ini.setValue("NFe/IntervaloConsulta", 0);
    ini.setValue("NFe/NumeroTentativas", 2);
    ini.setValue("NFe/PausaEnvio", 0);
    ini.sync();
    QSettings a(ambiente(pasta_), QSettings::IniFormat);
    a.setValue("certificado", c.caminho);
    a.setValue("senha", c.senha);
    a.setValue("ca", sefaz_.caBundle());
    a.setValue("cnpj", c.cnpj);
    // A clerk waits this long for another's lock before being told.
    a.setValue("esperaBloqueioMs", 3000);
    a.sync();
    // Reached only when each earlier step worked; the status after sync() also tells of a settings
    // file that could not be written.
    pronto_ = ini.status() == QSettings::NoError && a.status() == QSettings::NoError;
}

// Call it with no child running: a connection still open would go on with the deleted file.
void AmbienteNFe::reinicia()
{
    const QString banco = arquivoBanco(pasta_);
    // QFile::copy() does not overwrite, so the old database must go first. A journal or log left
    // by a killed child would otherwise be applied to the fresh copy.
    for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) QFile::remove(banco + QLatin1String(sufixo));
    QFile::copy(modelo_, banco);
    for (const char* sub : {"xml", "tmp"}) QDir(QDir(pasta_).filePath(QLatin1String(sub))).removeRecursively();
    sefaz_.setAoReceber({});
    sefaz_.esqueceNotas();
    sefaz_.limpaRequisicoes();
    // Empty until fixaEstado() has run, so before that the authority starts with no note.
    for (const auto& [chave, n] : notas_) sefaz_.eventos().setNota(chave, n);
}

void AmbienteNFe::fixaEstado(const std::vector<int>& ids)
{
    const QString banco = arquivoBanco(pasta_);
    // The last connection to close folds the write-ahead log into the file.
    erp::openDatabase(banco.toStdString()).reset();
    QFile::remove(modelo_);
    QFile::copy(banco, modelo_);
    notas_.clear();
    for (int id : ids) {
        // The key is read from the database, and a note the authority does not know is left out.
        const QString chave = nota(id).chave;
        fakes::FakeSefazEventos::Nota n;
        if (sefaz_.eventos().nota(chave, n)) notas_.emplace_back(chave, n);
    }
}

AmbienteNFe::Nota AmbienteNFe::nota(int id) const
{
    auto conn = erp::openDatabase(arquivoBanco(pasta_).toStdString());
    // A column name cannot be bound as a parameter, so it is joined into the SQL; pass only
    // literals.
    const auto texto = [&](const char* coluna) {
        return erp::scalar(*conn, "SELECT " + std::string(coluna) + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {erp::Value(id)})
            .toString()
            .trimmed();
    };
    return {texto("SITUACAO"), texto("NUMERO_PROTOCOLO"), texto("CHAVE_ACESSO"), texto("NUMERO_RECIBO")};
}

int AmbienteNFe::envios(const QString& chave) const
{
    int n = 0;
    // The closing quote makes the whole key match. Each batch counts once, so a note sent again in
    // a second batch gives 2.
    const QByteArray id = "Id=\"NFe" + chave.toLatin1() + '"';
    for (const auto& r : sefaz_.requisicoes())
        n += r.caminho.contains(QLatin1String("NFeAutorizacao4")) && r.corpo.contains(id) ? 1 : 0;
    return n;
}

QString AmbienteNFe::autorizadasDesconhecidas(const std::vector<int>& ids) const
{
    QStringList faltas;
    for (int id : ids) {
        const Nota n = nota(id);
        // Only notes authorised here are checked; one the authority authorised and the database
        // does not show as such goes unreported.
        if (n.situacao != QLatin1String("A")) continue;
        fakes::FakeSefazEventos::Nota naAutoridade;
        if (!sefaz_.eventos().nota(n.chave, naAutoridade) || naAutoridade.cStat != QLatin1String("100") ||
            naAutoridade.nProt != n.protocolo)
            faltas << QStringLiteral("%1 autorizada aqui (protocolo %2), não na SEFAZ").arg(id).arg(n.protocolo);
    }
    return faltas.join(QLatin1Char('\n'));
}

// ---- the child ----

struct GerenteNFe::Impl {
    // Members are destroyed in reverse order: the dialogs' scope ends before the dialogs it refers
    // to, and db goes before the connection it was handed as a plain pointer.
    std::unique_ptr<platform::data::Connection> conn;
    platform::data::Database db{"Data_Base"};
    platform::ui::ScriptedDialogs dialogs;
    std::unique_ptr<platform::ui::DialogsScope> scope;
    edoc_manager::TF_eDoc_Nativo* form = nullptr;
};

GerenteNFe::GerenteNFe(const Contexto& c) : d(std::make_unique<Impl>())
{
    QSettings a(ambiente(c.pasta), QSettings::IniFormat);
    platform::data::sqlite::setBusyTimeout(a.value("esperaBloqueioMs", 3000).toInt());
    d->conn = erp::openDatabase(arquivoBanco(c.pasta).toStdString());
    d->db.AdoptHandle(d->conn.get());
    d->scope = std::make_unique<platform::ui::DialogsScope>(d->dialogs);
    edoc_control::DefinePastaProgramaHospedeiro(c.pasta);
    // Exceptions that reach the application are printed, so the parent finds them in Fim::saida.
    platform::ui::application().OnException = [](const std::exception& e) { std::printf("erro: %s\n", e.what()); };
    d->form = platform::ui::CreateForm<edoc_manager::TF_eDoc_Nativo>(nullptr);
    platform::fiscal::TspdNFe& nfe = d->form->spdNFe();
    nfe.UF = QStringLiteral("MS");
    nfe.CaminhoCertificado = a.value("certificado").toString();
    nfe.SenhaCertificado = a.value("senha").toString();
    nfe.CaBundle = a.value("ca").toString();
    nfe.CNPJ = a.value("cnpj").toString();
    nfe.ArquivoServidores = QDir(c.pasta).filePath(QStringLiteral("servidores.txt"));
    nfe.DiretorioXml = QDir(c.pasta).filePath(QStringLiteral("xml"));
    nfe.TempoLimiteMs = 60000;
}

GerenteNFe::~GerenteNFe()
{
    // Prints the form's progress again, so lines gerencia() already printed can appear twice. A
    // child killed by SIGKILL never gets here.
    imprimeProgresso();
    for (const QString& t : d->dialogs.Texts()) std::printf("diálogo: %s\n", qPrintable(t));
}

void GerenteNFe::imprimeProgresso()
{
    for (const QString& l : d->form->RichProgresso->Lines()) std::printf("progresso: %s\n", qPrintable(l));
    // Output to a file is held in a buffer, which a later SIGKILL would lose.
    std::fflush(stdout);
}

void GerenteNFe::gerencia(const std::vector<int>& ids, const std::function<void(edoc_manager::TF_eDoc_Nativo&)>& acao)
{
    if (ids.empty()) return;
    // Set before the form is shown, since gerenciarNFe() below is what opens it. The handler holds
    // references to ids and acao, so it is valid only during this call.
    d->dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
        // Replaces the selection and reopens the query to load it. With ids 5 and 7 the form is
        // opened on 5, then both are selected here.
        U_NORVA::LimpaClausulaIn(1);
        for (int id : ids) U_NORVA::InsereClausulaIn(1, double(id));
        d->form->Q_NFeSelecionada.Close();
        d->form->Q_NFeSelecionada.Open();
        acao(*d->form);
        imprimeProgresso();
    });
    d->form->gerenciarNFe(ids.front());
}

platform::ui::ScriptedDialogs& GerenteNFe::dialogos() { return d->dialogs; }

std::vector<int> GerenteNFe::naSituacao(const std::vector<int>& ids, const char* situacao)
{
    // Keeps the order of ids and reads through the manager's own connection.
    std::vector<int> out;
    for (int id : ids)
        if (erp::scalar(*d->conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {erp::Value(id)})
                .toString() == QLatin1String(situacao))
            out.push_back(id);
    return out;
}

}  // namespace reliab
