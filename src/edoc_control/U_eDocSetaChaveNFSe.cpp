/*
 * Takes a verification key typed by the user and turns a rejected RPS row of the NFS-e database
 * into a sent one. The caller fills edNFSe, since the user cannot edit it; B_OKClick validates the
 * key, opens Database1 on first use, updates the row and passes to the base OK only when a row
 * matched. The path of the database comes from ArquivoBancoEdocNFSe when the connection is made,
 * not when the form is built.
 */
#include "edoc_control/U_eDocSetaChaveNFSe.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

QString ArquivoBancoEdocNFSe()
{
    const QString env = qEnvironmentVariable("NORVA_EDOC_NFSE_DB").trimmed();
    // The variable wins over the ini file without a check that its path exists; the connection
    // factory makes that check.
    if (!env.isEmpty()) return env;
    const QString ini = QDir(PastaProgramaHospedeiro()).filePath(QStringLiteral("norva.ini"));
    if (!QFileInfo::exists(ini)) return {};
    return QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Database/EdocNFSe")).toString().trimmed();
}

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(QObject* owner) : TFilter(owner, QStringLiteral("F_eDocSetaChaveNFSe"))
{
    SetCaption(QStringLiteral("Informe Chave NFSe"));
    SetClientSize(420, 210);
    auto* l1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("NFSe"));
    ui::setBounds(l1, 8, 50, 60, 16);
    edNFSe = new ui::Edit(this, QStringLiteral("edNFSe"));
    ui::setBounds(edNFSe, 8, 68, 120, 22);
    edNFSe->setEnabled(false);
    edNFSe->setFocusPolicy(Qt::NoFocus);
    auto* l2 = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Informe Chave Consultada na Prefeitura"));
    ui::setBounds(l2, 140, 50, 270, 16);
    edChave = new ui::Edit(this, QStringLiteral("edChave"));
    ui::setBounds(edChave, 140, 68, 270, 22);
    edChave->SetCharCase(ui::CharCase::Upper);
    lblAviso = new ui::Label(this, QStringLiteral("lblAviso"),
                             QStringLiteral("É necessário informar manualmente a chave da nota consultada na prefeitura. "
                                            "Porque por algum motivo a prefeitura não retornou essa chave da nota que é "
                                            "composta por 8 letras separadas por um hifen, por exemplo: ABCD-XYZW"));
    lblAviso->setWordWrap(true);
    lblAviso->SetAutoSize(false);
    ui::setBounds(lblAviso, 8, 100, 404, 100);
    ui::setFontColor(lblAviso, ui::clRed);
    Database1.ConnectionFactory = [](data::Database&) {
        const QString arquivo = ArquivoBancoEdocNFSe();
        if (arquivo.isEmpty())
            throw data::DataError(QStringLiteral("O banco de dados da NFS-e (EdocNFSe) não está configurado."));
        // Checked before opening because SQLite can create an empty database for a wrong path, and
        // the mistake would then only show up later as a missing table.
        if (!QFileInfo::exists(arquivo))
            throw data::DataError(QStringLiteral("O banco de dados da NFS-e (EdocNFSe) não foi encontrado."));
        return data::sqlite::open(arquivo.toStdString());
    };
}

void TF_eDocSetaChaveNFSe::B_OKClick(QObject* Sender)
{
    const QString chave = edChave->Text().trimmed().toUpper();
    // The minimum counts characters and not the format: ABCD-XYZW has 9 and passes, ABCDXYZW has 8
    // and passes too, ABCD-XY has 7 and is refused. An empty note number gets the same message.
    if (chave.size() < 8 || edNFSe->Text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("Informe a chave!"));
        return;
    }
    if (!Database1.Connected()) Database1.Open();
    // The date comes from the server, so a wrong workstation clock does not reach the
    // authorisation date or the protocol.
    const QDate hoje = U_NORVA::RetornaDataServidor().date();
    data::Query q;
    q.SetDatabase(&Database1);
    q.SQL.Add("UPDATE TspdNFSe SET nprotocolo = :PROTOCOLO, dtautorizacao = :DATA, nnota = :NOTA,");
    q.SQL.Add("       codverificacao = NULL, situacao = 'ENVIADA'");
    // NOTA is bound once and used twice: it finds the row by RPS number and is also stored as the
    // note number. Because a successful update leaves the row as ENVIADA, applying a key again to
    // the same RPS matches nothing.
    q.SQL.Add(" WHERE nrps = :NOTA AND situacao = 'REJEITADA'");
    // For the key ABCD-XYZW the protocol is that key, an underscore, the server's date as
    // day/month/year and the fixed tail beginning with 00:00:00.
    q.ParamByName(QStringLiteral("PROTOCOLO"))
        .SetAsString(chave + QStringLiteral("_") + hoje.toString(QStringLiteral("dd/MM/yyyy")) +
                     QStringLiteral(" 00:00:00_1_2705101"));
    q.ParamByName(QStringLiteral("DATA")).SetAsDate(hoje);
    q.ParamByName(QStringLiteral("NOTA")).SetAsString(edNFSe->Text().trimmed());
    q.ExecSQL();
    // Only a refused RPS takes a key: when none matched, saying it applied would hide that
    // the manager's next resolution still finds nothing.
    if (q.RowsAffected() == 0) {
        ui::MessageDlg(QStringLiteral("Nenhuma NFS-e rejeitada encontrada para o RPS ") + edNFSe->Text().trimmed() +
                           QStringLiteral("; a chave não foi aplicada."),
                       ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    ui::ShowMessage(QStringLiteral("Ok, chave aplicada!"));
    // The base handler runs only after a row was updated; the earlier returns skip it, leaving the
    // typed key in place for another try.
    TFilter::B_OKClick(Sender);
}

}  // namespace edoc_control
