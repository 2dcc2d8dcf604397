// Who and where the user is, permissions, the audit log and the wording of database errors.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Dialogs.h"

#include <QSysInfo>

namespace U_NORVA {

using platform::data::Query;

QString FormAtivo;
bool FormCriado = false;
bool HabilitaLogAuditoria = false;

DireitosSessao LeDireitosSessao()
{
    Query q;
    q.SQL.Add("SELECT NVL(norva.pkg_norva.get_NO_INSERT,0) NO_INSERT, NVL(norva.pkg_norva.get_NO_UPDATE,0) NO_UPDATE, "
              "NVL(norva.pkg_norva.get_NO_DELETE,0) NO_DELETE, NVL(norva.pkg_norva.get_NO_PRINT,0) NO_PRINT from DUAL");
    q.Open();
    DireitosSessao d;
    d.NO_Insert = q.FieldByName("NO_INSERT").AsInteger() == 1;
    d.NO_Update = q.FieldByName("NO_UPDATE").AsInteger() == 1;
    d.NO_Delete = q.FieldByName("NO_DELETE").AsInteger() == 1;
    d.NO_Print = q.FieldByName("NO_PRINT").AsInteger() == 1;
    return d;
}

void ExigeDireito(bool Negado, const QString& Operacao)
{
    if (!Negado)
        return;
    platform::ui::MessageDlg("Usuário não possui permissão para " + Operacao + " registros!",
                             platform::ui::MsgDlgType::Information, platform::ui::mbOK);
    throw platform::data::Abort();
}

QString RetornaUsuario()
{
    Query q;
    q.SQL.Add("select user \"USER\" from dual");
    q.Open();
    return q.FieldByName("USER").AsString();
}

int RetornaCodigoUsuario()
{
    Query q;
    q.SQL.Add("select uid \"CODIGO_USER\" from dual");
    q.Open();
    return q.FieldByName("CODIGO_USER").AsInteger();
}

QString RetornaNomeBase()
{
    Query q;
    q.SQL.Add("select UPPER(min(name)) NAME from NORVA.parameters");
    q.Open();
    return q.FieldByName("NAME").AsString();
}

QString RetornaNomeEstacao()
{
    // A remote-desktop session names its client computer; some clients fill the variable
    // with placeholders or garbage, which do not name a workstation.
    const QString client = qEnvironmentVariable("ClientName").trimmed();
    const bool usable = !client.isEmpty() && client != QLatin1String("Console") && client != QLatin1String("MS Sans Serif")
                        && client.size() >= 4 && !client.contains('?') && !client.contains(QChar(0x00FF));
    if (usable) return client.toUpper();
    return QSysInfo::machineHostName().left(15).toUpper();
}

bool VerificaPermissao(const QString& Acao, const QString& Form)
{
    const DireitosSessao d = LeDireitosSessao();
    const QString acao = Acao.trimmed().toLower();
    if (acao == QLatin1String("print")) return !d.NO_Print;
    if (acao == QLatin1String("insert")) return !d.NO_Insert;
    if (acao == QLatin1String("update")) return !d.NO_Update;
    if (acao == QLatin1String("delete")) return !d.NO_Delete;
    return false;
}

void GravaLogAuditoria(const QString& Log, const QString& Acao, const QString& Form)
{
    // 0 is the installation's "audit on" value of this column.
    const QVariant ativa = RetornaConfiguracao("ativa_log_auditoria");
    bool ok = false;
    if (ativa.isNull() || ativa.toDouble(&ok) != 0 || !ok) return;
    if (RetornaUsuario() == QLatin1String("NORVA")) return;
    if (!HabilitaLogAuditoria) return;

    // No COMMIT in the block: the row joins the caller's transaction, or commits by itself
    // when there is none, and the caller's unfinished work is never committed from here.
    Query q;
    q.SQL.SetLines({"begin",
                    "  insert into NORVA.LOG_NORVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)",
                    "    values (USER, sysdate, :form, :action, :log ); ",
                    "EXCEPTION WHEN others THEN",
                    "  null;",
                    "end;"});
    q.ParamByName("form").SetAsString(Form);
    q.ParamByName("action").SetAsString(Acao);
    q.ParamByName("log").SetAsString(Log);
    try {
        q.ExecSQL();
    } catch (const platform::data::DataError&) {
        // An audit failure never reaches the caller.
    }
}

QString TraduzMensagemErro(const QString& Mensagem)
{
    Query q;
    q.SQL.Add("select norva.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual");
    q.ParamByName("mensagem").SetAsString(Mensagem);
    q.Open();
    const QString answer = q.FieldByName("mensagem").AsString();
    return answer.trimmed().isEmpty() ? Mensagem : answer;
}

}  // namespace U_NORVA
