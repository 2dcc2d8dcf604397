/*
 * Lists the banks in a read-only grid and hands adding, changing and deleting to a detail form
 * that works on the same cached query. One list of written columns drives the update and insert
 * statements as well as the zeroes a new row starts with, so these stay in step. The constructor
 * sets up the query, grid and handlers; the create handler then makes the detail, which must exist
 * before a button is used. A row gets its defaults when inserted and is checked before it is
 * posted.
 */
#include "payables/U_Banco.h"

#include "payables/U_Banco_Detalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

TF_Banco* F_Banco = nullptr;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

// The printed items of the first cheque, each with a line and a column. The second and third
// cheques store columns only, and none for the due date, hence the shorter list below.
const char* const kLinhasCheque[] = {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO", "VENCIMENTO"};
const char* const kColunasOutrosCheques[] = {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO"};

}  // namespace

// Names are put together from the item lists: VALOR gives LINHA_VALOR and COLUNA_VALOR, and
// COLUNA_VALOR_CHEQUE2 for the second cheque. The list is built on the first call and kept for the
// program's life, so the returned reference stays valid.
const QStringList& ColunasGravadasBanco()
{
    static const QStringList colunas = [] {
        QStringList c = {"CODIGO_BANCO", "NOME", "HOME_PAGE", "BANCO_CORRESPONDENTE", "QUANTIDADE_LINHAS", "LARGURA",
                         "IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES", "DIGITO_IMPRESSORA_CHEQUE"};
        for (const char* item : kLinhasCheque) c << QStringLiteral("LINHA_%1").arg(item) << QStringLiteral("COLUNA_%1").arg(item);
        for (const char* cheque : {"CHEQUE2", "CHEQUE3"})
            for (const char* item : kColunasOutrosCheques) c << QStringLiteral("COLUNA_%1_%2").arg(item, cheque);
        c << "DESCRICAO_VENCIMENTO" << "ANO_QUANTIDADE_CASAS" << "REMESSA_PAGAMENTO_ELETRONICO" << "RETORNO_PAGAMENTO_ELETRONICO"
          << "LEIAUTE_PAGFOR" << "CODIGO_ISPB" << "VERSAO_LEIAUTE_ARQUIVO_PAGFOR" << "DENSIDADE_GRAVACAO_PAGFOR"
          << "NUMERO_INICIAL_REMESSA_PAGFOR" << "TAXA" << "ENDERECO" << "CIDADE" << "CEP" << "SEQUENCIAL_CONTA_GARANTIDA"
          << "INCIDE_FLUXO" << "SEQUENCIAL_CONTA_COBRANCA" << "TIPO_NUMERACAO_BOLETO" << "NUMERO_DOCUMENTO_BOLETO";
        return c;
    }();
    return colunas;
}

TF_Banco::TF_Banco(QObject* owner) : TF_EntryGrid2(owner, QStringLiteral("F_Banco"))
{
    SetCaption(QStringLiteral("Banco"));
    SetClientSize(640, 420);

    // The (+) join keeps banks that have no account. The account's number and name are for display
    // and must stay out of the written columns.
    Q_Banco.SQL.SetText(QStringLiteral("SELECT * FROM (SELECT B.*, CC.NUMERO_CONTA, CC.NOME NOME_CONTA_CORRENTE\n"
                                       "  FROM NORVA_FIN.BANCO B, NORVA_FIN.CONTA_CORRENTE CC\n"
                                       " WHERE B.SEQUENCIAL_CONTA_CORRENTE = CC.SEQUENCIAL_CONTA_CORRENTE(+))\n"
                                       "ORDER BY CODIGO_BANCO"));
    const QStringList& colunas = ColunasGravadasBanco();
    QStringList sets, valores;
    for (const QString& c : colunas) {
        sets << c + " = :" + c;
        valores << ":" + c;
    }
    // OLD_CODIGO_BANCO carries the code as it was before the edit: changing bank 10 to 20 has to
    // find row 10 while setting 20.
    UpdateSQL1.ModifySQL.SetText("UPDATE NORVA_FIN.BANCO SET " + sets.join(", ") + " WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
    UpdateSQL1.InsertSQL.SetText("INSERT INTO NORVA_FIN.BANCO (" + colunas.join(", ") + ") VALUES (" + valores.join(", ") + ")");
    UpdateSQL1.DeleteSQL.SetText(QStringLiteral("DELETE FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO"));
    Q_Banco.CachedUpdates = true;
    Q_Banco.UpdateObject = &UpdateSQL1;
    Q_Banco.AfterInsert = [this](data::DataSet& ds) { Q_BancoAfterInsert(ds); };
    Q_Banco.BeforePost = [this](data::DataSet& ds) { Q_BancoBeforePost(ds); };

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&DS_Banco);
    DBGrid1->SetReadOnly(true);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_BANCO"), L("Código"), 60);
    DBGrid1->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 330);
    DBGrid1->AddColumn(QStringLiteral("HOME_PAGE"), QStringLiteral("Home Page"), 200);
    DBGrid1->ColumnsChanged();
    DBGrid1->OnDblClick = [this](QObject*) { B_Altera->Click(); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { framework::OrdenaGridPorColuna(*DBGrid1, c); };
    Grid = DBGrid1;
    B_Print->setEnabled(true);

    B_Novo->OnClick = ui::method(this, &TF_Banco::B_NovoClick);
    B_Altera->OnClick = ui::method(this, &TF_Banco::B_AlteraClick);
    B_Exclui->OnClick = ui::method(this, &TF_Banco::B_ExcluiClick);
    B_Print->OnClick = ui::method(this, &TF_Banco::B_PrintClick);
    OnCreate = ui::method(this, &TF_Banco::FormCreate);
    OnDestroy = ui::method(this, &TF_Banco::FormDestroy);
}

// The detail is created with this list as its owner, because its constructor takes DS_Banco from
// the owner to bind its fields.
void TF_Banco::FormCreate(QObject* Sender)
{
    TF_EntryGrid2::FormCreate(Sender);
    MainTable = &Q_Banco;
    F_Banco_Detalhe = ui::CreateForm<TF_Banco_Detalhe>(this);
}

// The pointer is cleared after the release, so running this twice does not free the detail again.
void TF_Banco::FormDestroy(QObject* Sender)
{
    TF_EntryGrid2::FormDestroy(Sender);
    if (F_Banco_Detalhe) {
        F_Banco_Detalhe->Free();
        F_Banco_Detalhe = nullptr;
    }
}

void TF_Banco::B_NovoClick(QObject*) { F_Banco_Detalhe->NovoRegistro(Q_Banco); }

void TF_Banco::B_AlteraClick(QObject*)
{
    if (Q_Banco.IsEmpty()) return;
    F_Banco_Detalhe->AlteraRegistro(Q_Banco);
}

void TF_Banco::B_ExcluiClick(QObject*)
{
    if (Q_Banco.IsEmpty()) return;
    F_Banco_Detalhe->ExcluiRegistro(Q_Banco);
}

void TF_Banco::B_PrintClick(QObject* Sender)
{
    // Points the base class at this list's grid again before its own print handler runs.
    Grid = DBGrid1;
    TF_EntryGrid2::B_PrintClick(Sender);
}

void TF_Banco::Q_BancoAfterInsert(data::DataSet& ds)
{
    auto f = [&](const QString& n) -> data::Field& { return ds.FieldByName(n); };
    f("BANCO_CORRESPONDENTE").SetAsFloat(0);
    f("TIPO_NUMERACAO_BOLETO").SetAsString(QStringLiteral("B"));
    f("NUMERO_DOCUMENTO_BOLETO").SetAsString(QStringLiteral("T"));
    // The prefixes pick the 26 cheque positions. QUANTIDADE_LINHAS and LARGURA do not begin with
    // either prefix, so the next loop zeroes them by name.
    for (const QString& c : ColunasGravadasBanco())
        if (c.startsWith("LINHA_") || c.startsWith("COLUNA_")) f(c).SetAsFloat(0);
    for (const char* c : {"IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES", "QUANTIDADE_LINHAS", "LARGURA"}) f(c).SetAsFloat(0);
    f("ANO_QUANTIDADE_CASAS").SetAsFloat(4);
    f("DESCRICAO_VENCIMENTO").SetAsString(QStringLiteral("BOM PARA "));
    f("LEIAUTE_PAGFOR").SetAsString(QStringLiteral("CNAB 240"));
    f("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsFloat(1);
}

void TF_Banco::Q_BancoBeforePost(data::DataSet& ds)
{
    data::Field& codigo = ds.FieldByName("CODIGO_BANCO");
    // The key and the name the table needs, and a code no other bank has, refused plainly
    // rather than by the database's constraint.
    if (codigo.IsNull()) {
        ui::application().MessageBox(L("Informe o código do banco!"), L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
        throw data::Abort();
    }
    if (ds.FieldByName("NOME").AsString().trimmed().isEmpty()) {
        ui::application().MessageBox(L("Informe o nome do banco!"), L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
        throw data::Abort();
    }
    // The lookup runs only for a new or changed code; otherwise a bank saved with its own code
    // would find itself and be refused. Changing 10 to 20 searches for 20, and any value found
    // there stops the post.
    const bool novoCodigo = ds.State() == data::DataSetState::Insert || codigo.OldValue().toDouble() != codigo.AsFloat();
    if (novoCodigo && !U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("CODIGO_BANCO"), QStringLiteral("CODIGO_BANCO"),
                                           QString(), codigo.AsFloat())
                           .isNull()) {
        ui::application().MessageBox(L("Já existe um banco cadastrado com o código %1!").arg(codigo.AsString()), L(".:: Advertência ::."),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        throw data::Abort();
    }
    data::Field& remessa = ds.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR");
    // An empty or zero starting number becomes 1, while 5 stays 5.
    if (remessa.IsNull() || remessa.AsFloat() < 1) remessa.SetAsFloat(1);
}

}  // namespace payables
