#include "payables/U_GerarParcelasContasPagar.h"

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }
std::int64_t centavos(double v) { return std::llround(v * 100.0); }

int inteiro(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw data::DataError(QStringLiteral("'%1' não é um número inteiro válido").arg(texto.trimmed()));
    return n;
}

QDate dataDe(const ui::DateEdit* e)
{
    const QDate d = e->Date();
    if (!d.isValid()) throw data::DataError(QStringLiteral("'%1' não é uma data válida").arg(e->Text().trimmed()));
    return d;
}

ui::Label* rotulo(QWidget* p, const char* nome, const char* texto, int l, int t)
{
    auto* x = new ui::Label(p, QString::fromLatin1(nome), QString::fromUtf8(texto));
    ui::setBounds(x, l, t, 100, 16);
    return x;
}

}  // namespace

TNumeroParcela DecompoeNumeroTitulo(const QString& Numero)
{
    const QString n = QString(Numero).replace(QLatin1Char('/'), QLatin1Char('-'));
    TNumeroParcela r;
    const int primeiro = n.indexOf(QLatin1Char('-'));
    if (primeiro < 0) {
        r.parcela = n.left(100);
    } else {
        r.prefixo = n.left(primeiro);
        const int segundo = n.indexOf(QLatin1Char('-'), primeiro + 1);
        if (segundo < 0) {
            r.parcela = n.mid(primeiro + 1, 100);
        } else {
            r.parcela = n.mid(primeiro + 1, segundo - primeiro - 1);
            r.sufixo = n.mid(segundo + 1);
        }
    }
    if (r.parcela.isEmpty()) r.parcela = QStringLiteral("1");
    return r;
}

QString NumeroDaParcela(const TNumeroParcela& n, int S)
{
    // A number without a prefix (no separator in the source's) is the sequence alone.
    QString s = n.prefixo.isEmpty() ? QString::number(S) : n.prefixo + QLatin1Char('-') + QString::number(S);
    if (!n.sufixo.isEmpty()) s += QLatin1Char('/') + n.sufixo;
    return s;
}

TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(QObject* owner)
    : TF_Single_Form(owner, QStringLiteral("F_GerarParcelasContasPagar"))
{
    SetCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
    SetClientSize(470, 330);
    QWidget* p = this;
    const int topo = 44;
    Label1 = rotulo(p, "Label1", "Parcelas", 12, topo + 4);
    Edit1 = new ui::Edit(p, QStringLiteral("Edit1"));
    ui::setBounds(Edit1, 120, topo, 60, 22);
    Label1->SetFocusControl(Edit1);
    VelmarRadioGroup1 = new ui::RadioGroup(p, QStringLiteral("VelmarRadioGroup1"), QStringLiteral("Vencimento"));
    VelmarRadioGroup1->SetItems({QStringLiteral("Data Fixa"), QStringLiteral("Dia Fixo"), L("Projeção Dias")});
    ui::setBounds(VelmarRadioGroup1, 12, topo + 30, 160, 96);
    Label9 = rotulo(p, "Label9", "Data", 190, topo + 40);
    cxDateEdit1 = new ui::DateEdit(p, QStringLiteral("cxDateEdit1"));
    ui::setBounds(cxDateEdit1, 260, topo + 36, 100, 22);
    Label3 = rotulo(p, "Label3", "Dia", 190, topo + 68);
    edtDiaFixo = new ui::Edit(p, QStringLiteral("edtDiaFixo"));
    ui::setBounds(edtDiaFixo, 260, topo + 64, 50, 22);
    Label2 = rotulo(p, "Label2", "Prazo", 190, topo + 96);
    Edit2 = new ui::Edit(p, QStringLiteral("Edit2"));
    Edit2->SetText(QStringLiteral("30"));
    ui::setBounds(Edit2, 260, topo + 92, 50, 22);
    cxRadioGroup1 = new ui::RadioGroup(p, QStringLiteral("cxRadioGroup1"), QStringLiteral("Origem"));
    cxRadioGroup1->SetItems({QStringLiteral("Manter  Origem"), L("Previsão")});
    ui::setBounds(cxRadioGroup1, 12, topo + 132, 160, 70);
    Panel2 = new ui::Panel(p, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 180, topo + 132, 280, 70);
    rotulo(Panel2, "Label11", "Local", 6, 10);
    EditEmpresaLocal = new ui::Edit(Panel2, QStringLiteral("EditEmpresaLocal"));
    ui::setBounds(EditEmpresaLocal, 70, 6, 50, 22);
    B_Local = new ui::SpeedButton(Panel2, QStringLiteral("B_Local"), QStringLiteral("..."), QStringLiteral("Pesquisa (F3)"));
    ui::setBounds(B_Local, 122, 6, 24, 22);
    Label10 = new ui::Label(Panel2, QStringLiteral("Label10"));
    Label10->SetAutoSize(false);
    ui::setBounds(Label10, 150, 10, 126, 16);
    rotulo(Panel2, "Label12", "Emissão", 6, 42);
    cxDateEdit2 = new ui::DateEdit(Panel2, QStringLiteral("cxDateEdit2"));
    ui::setBounds(cxDateEdit2, 70, 38, 100, 22);
    Label4 = rotulo(p, "Label4", "Valor Parcela", 12, topo + 214);
    Label7 = new ui::Label(p, QStringLiteral("Label7"));
    ui::setBounds(Label7, 120, topo + 214, 140, 16);
    Label5 = rotulo(p, "Label5", "Valor Contrato", 270, topo + 214);
    Label6 = new ui::Label(p, QStringLiteral("Label6"));
    ui::setBounds(Label6, 370, topo + 214, 90, 16);
    Label8 = rotulo(p, "Label8", "Saldo Contrato", 270, topo + 236);
    DBText1 = new ui::Label(p, QStringLiteral("DBText1"));
    ui::setBounds(DBText1, 370, topo + 236, 90, 16);
    B_OK = new ui::Button(p, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    ui::setBounds(B_OK, 370, topo + 250, 90, 28);

    VelmarRadioGroup1->OnClick = ui::method(this, &TF_GerarParcelasContasPagar::VelmarRadioGroup1Click);
    cxRadioGroup1->OnClick = ui::method(this, &TF_GerarParcelasContasPagar::cxRadioGroup1Click);
    B_Local->OnClick = ui::method(this, &TF_GerarParcelasContasPagar::B_LocalClick);
    EditEmpresaLocal->OnExit = ui::method(this, &TF_GerarParcelasContasPagar::EditEmpresaLocalExit);
    EditEmpresaLocal->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        key = 0;
        B_Local->Click();
    };
    Edit1->OnExit = ui::method(this, &TF_GerarParcelasContasPagar::Edit1Exit);
    B_OK->OnClick = ui::method(this, &TF_GerarParcelasContasPagar::B_OKClick);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TF_GerarParcelasContasPagar::FormShow(QObject* Sender)
{
    TF_Single_Form::FormShow(Sender);
    bool ok = false;
    const int n = Edit1->Text().trimmed().toInt(&ok);
    if (ok) Edit1->SetText(QString::number(n));
    v_new_sequencial = 0;
    cxRadioGroup1->SetItemIndex(0);
    Panel2->setVisible(false);
    VelmarRadioGroup1Click(VelmarRadioGroup1);
}

void TF_GerarParcelasContasPagar::VelmarRadioGroup1Click(QObject*)
{
    const int i = VelmarRadioGroup1->ItemIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{Label9, cxDateEdit1}) w->setVisible(i == 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, edtDiaFixo}) w->setVisible(i == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, Edit2}) w->setVisible(i == 2);
    if (i == 0 && F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->MainTable && F_Titulo_Pagar_Detalhe->MainTable->Active())
        cxDateEdit1->SetDate(F_Titulo_Pagar_Detalhe->MainTable->FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDate());
}

void TF_GerarParcelasContasPagar::cxRadioGroup1Click(QObject*)
{
    const bool previsao = cxRadioGroup1->ItemIndex() == 1;
    Panel2->setVisible(previsao);
    if (!previsao || !F_Titulo_Pagar_Detalhe || !F_Titulo_Pagar_Detalhe->MainTable) return;
    data::Query& t = *F_Titulo_Pagar_Detalhe->MainTable;
    EditEmpresaLocal->SetText(t.FieldByName(QStringLiteral("CODIGO_EMPRESA_LOCAL")).AsString());
    EditEmpresaLocalExit(EditEmpresaLocal);
    cxDateEdit2->SetDate(t.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDate());
}

void TF_GerarParcelasContasPagar::B_LocalClick(QObject*)
{
    if (!framework::F_PesquisaGlobal2)
        framework::F_PesquisaGlobal2 = ui::CreateForm<framework::TF_PesquisaGlobal2>(&ui::application());
    const QVariant r = framework::F_PesquisaGlobal2->Open(
        L("select /*PRG#6123*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa "
          "where codigo_empresa in (select * from norva.empresas_permitidas)"),
        1, 2, 1, framework::pgWordSearch);
    if (r.isNull() || !r.isValid()) return;
    EditEmpresaLocal->SetText(r.toString());
    EditEmpresaLocalExit(EditEmpresaLocal);
}

void TF_GerarParcelasContasPagar::EditEmpresaLocalExit(QObject*)
{
    const QString codigo = EditEmpresaLocal->Text().trimmed();
    if (codigo.isEmpty()) return;
    const QVariant nome = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                              QStringLiteral("CODIGO_EMPRESA"), QString(), inteiro(codigo));
    Label10->SetCaption(nome.isNull() ? QString() : nome.toString());
}

void TF_GerarParcelasContasPagar::Edit1Exit(QObject*)
{
    if (Edit1->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Digite a quantidade de parcelas !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(Edit1);
        throw data::Abort();
    }
    Label4->setVisible(true);
}

void TF_GerarParcelasContasPagar::B_OKClick(QObject*)
{
    TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
    if (!det || !det->MainTable) return;
    // An empty or non-positive count would report instalments that were never made.
    const QString contagem = Edit1->Text().trimmed();
    if (contagem.isEmpty() || inteiro(contagem) <= 0) {
        ui::MessageDlg(QStringLiteral("Digite a quantidade de parcelas !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(Edit1);
        throw data::Abort();
    }
    const int N = inteiro(contagem);
    const int modo = VelmarRadioGroup1->ItemIndex();
    // The day of the month the monthly instalments fall on; none keeps the start date's day.
    int dia = 0;
    if (modo == 1 && !edtDiaFixo->Text().trimmed().isEmpty()) {
        bool ok = false;
        dia = edtDiaFixo->Text().trimmed().toInt(&ok);
        if (!ok || dia < 1 || dia > 31) {
            ui::MessageDlg(QStringLiteral("Informe um dia do mês entre 1 e 31!"), ui::MsgDlgType::Error, ui::mbOK);
            if (ui::canFocus(edtDiaFixo)) SetActiveControl(edtDiaFixo);
            throw data::Abort();
        }
    }
    if (ui::MessageDlg(QStringLiteral("Confirma a criação das parcelas?"), ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes) {
        if (ui::canFocus(Edit1)) SetActiveControl(Edit1);
        return;
    }
    data::Query& titulo = *det->MainTable;
    auto campo = [&titulo](const char* n) -> data::Field& { return titulo.FieldByName(QString::fromLatin1(n)); };
    const auto estado = titulo.State();
    if (det->AtivaOuDesativa && campo("DATA_BAIXA").IsNull()
        && (estado == data::DataSetState::Edit || estado == data::DataSetState::Insert))
        det->Grava();

    const double origem = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    const std::int64_t V = centavos(campo("VALOR").AsFloat());
    const QDate inicio = dataDe(cxDateEdit1);
    const bool previsao = cxRadioGroup1->ItemIndex() == 1;
    const QVariant nota = campo("SEQUENCIAL_NOTA_ENTRADA").IsNull() ? QVariant() : QVariant(campo("SEQUENCIAL_NOTA_ENTRADA").AsFloat());

    det->Verifica_Rateio();
    if (previsao) {
        if (EditEmpresaLocal->Text().trimmed().isEmpty()) {
            ui::MessageDlg(QStringLiteral("É necessário informar a Empresa Local!  "), ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
        if (cxDateEdit2->IsEmpty()) {
            ui::MessageDlg(QStringLiteral("É necessário informar data de Emissão!  "), ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
    }

    // The number of the stored source title.
    data::Query numero;
    numero.SQL.SetText(QStringLiteral("SELECT /*PRG #6123*/ NUMERO_TITULO, CODIGO_EMPRESA, SEQUENCIAL_ESPECIE_TITULO, CODIGO_FORNECEDOR, "
                                      "ORIGEM FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
    numero.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(origem);
    numero.Open();
    if (numero.IsEmpty()) throw data::DataError(QStringLiteral("Título %1 não encontrado.").arg(origem, 0, 'f', 0));
    const TNumeroParcela partes = DecompoeNumeroTitulo(numero.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString());
    const QString O = previsao ? QStringLiteral("P") : numero.FieldByName(QStringLiteral("ORIGEM")).AsString();
    bool ok = false;
    int S = partes.parcela.toInt(&ok);
    S = ok ? S : 0;

    // Every instalment is worked out before anything is written: its due date, number and value.
    struct Parcela {
        QDate vencimento;
        QString numero;
        std::int64_t valor;
    };
    std::vector<Parcela> plano;
    QDate D = inicio;
    for (int i = 1; i <= N; ++i) {
        if (modo == 2) D = D.addDays(inteiro(Edit2->Text()));
        else if (modo == 1) {
            data::Query mes;
            mes.SQL.SetText(QStringLiteral("select TO_CHAR(ADD_MONTHS(:data,:parcela),'DD/MM/YYYY') data_vendimento from dual"));
            mes.ParamByName(QStringLiteral("data")).SetAsDate(inicio);
            mes.ParamByName(QStringLiteral("parcela")).SetAsFloat(i);
            mes.Open();
            D = QDate::fromString(mes.Fields(0).AsString(), QStringLiteral("dd/MM/yyyy"));
            if (dia > 0 && D.isValid()) D = QDate(D.year(), D.month(), std::min(dia, D.daysInMonth()));
        }
        plano.push_back({D, NumeroDaParcela(partes, ++S), V});
    }
    // An invoice's instalments add up to the invoice: the last one takes what the invoice has
    // left, and instalments the invoice has no room for are refused before any is made.
    // Forecasts stand outside the invoice and keep the title's value.
    if (O != "P" && nota.isValid()) {
        data::Query resto;
        resto.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6123*/ NVL(N.VALOR_TOTAL, 0) -
       NVL((SELECT SUM(T.VALOR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0) RESTO
  FROM NORVA_MAT.NOTA_ENTRADA N
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA)"));
        resto.ParamByName(QStringLiteral("NOTA")).SetAsFloat(nota.toDouble());
        resto.Open();
        if (!resto.IsEmpty()) {
            const std::int64_t ultima = centavos(resto.Fields(0).AsFloat()) - V * (N - 1);
            if (ultima <= 0) {
                ui::MessageDlg(L("Operação não permitida! A nota fiscal tem %1 a parcelar: %2 parcela(s) de %3 passariam do valor da nota.\n"
                                 "Nenhuma parcela foi gerada.")
                                   .arg(data::formatFloat(QStringLiteral("##,###,##0.00"), double(ultima + V * (N - 1)) / 100.0))
                                   .arg(N)
                                   .arg(data::formatFloat(QStringLiteral("##,###,##0.00"), double(V) / 100.0)),
                               ui::MsgDlgType::Warning, ui::mbOK);
                return;
            }
            plano.back().valor = ultima;
            Label7->SetCaption(data::formatFloat(QStringLiteral("##,###,##0.00"), double(ultima) / 100.0));
        }
    }
    for (const Parcela& p : plano) {
        data::Query dup;
        dup.SQL.SetText(QStringLiteral("SELECT /*PRG #6123*/ 1 FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :NUMERO "
                                       "AND CODIGO_EMPRESA = :EMPRESA AND SEQUENCIAL_ESPECIE_TITULO = :ESPECIE "
                                       "AND CODIGO_FORNECEDOR = :FORNECEDOR"));
        dup.ParamByName(QStringLiteral("NUMERO")).SetAsString(p.numero);
        for (const auto& [par, c] : {std::pair{"EMPRESA", "CODIGO_EMPRESA"}, std::pair{"ESPECIE", "SEQUENCIAL_ESPECIE_TITULO"},
                                     std::pair{"FORNECEDOR", "CODIGO_FORNECEDOR"}})
            dup.ParamByName(QString::fromLatin1(par)).setValue(numero.FieldByName(QString::fromLatin1(c)).value());
        dup.Open();
        if (!dup.IsEmpty()) {
            v_numero_titulo = p.numero;
            ui::MessageDlg(L("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            v_new_sequencial = 0;
            return;
        }
    }

    // The instalments and their cost rows are one unit: all of them are written, or none.
    data::Database* db = titulo.database();
    if (!db) throw data::DataError(QStringLiteral("Sem banco de dados para gerar as parcelas."));
    const bool propria = !db->InTransaction();
    static const std::string kPonto = "GERA_PARCELAS";
    if (propria) db->StartTransaction();
    else db->connection().savepoint(kPonto);
    QStringList feitas;
    try {
        for (const Parcela& p : plano) {
            v_new_sequencial = U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_TITULO_PAGAR"));
            v_numero_titulo = p.numero;
            data::Query ins;
            ins.SQL.SetText(QStringLiteral(R"(BEGIN
  INSERT /*PRG #6123*/ INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO,
         VALOR, NUMERO_TITULO, ORIGEM, CODIGO_USUARIO, USUARIO_CRIACAO, CODIGO_EMPRESA_LOCAL,
         CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO, SEQUENCIAL_ESPECIE_TITULO,
         ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO,
         SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA, ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE,
         CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR, CODIGO_BANCO_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR,
         DIGITO_CONTA_FORNECEDOR, TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA, FATOR_VENCIMENTO,
         DIGITO_CODIGO_BARRA, NOSSO_NUMERO)
  SELECT :NOVO, NVL(:EMISSAO, T.DATA_EMISSAO), TO_DATE(:VENCIMENTO, 'DD/MM/YYYY'), TO_DATE(:VENCIMENTO, 'DD/MM/YYYY'),
         :VALOR, :NUMERO, :ORIGEM, UID, USER, NVL(:LOCAL, T.CODIGO_EMPRESA_LOCAL),
         T.CODIGO_EMPENHO, T.CODIGO_FORNECEDOR, T.MULTA, T.MORA_DIARIA, T.DESCONTO, T.TIPO_DESCONTO, T.DATA_DESCONTO,
         T.SEQUENCIAL_ESPECIE_TITULO, T.ABATIMENTO, T.DESPESAS, T.CODIGO_EMPRESA, T.CODIGO_INDICE, T.NUMERO_TITULO_BANCO,
         T.CODIGO_OBJETO_CUSTO, T.CODIGO_BANCO, T.DESCONTO_DIARIO, T.SEQUENCIAL_NOTA_ENTRADA, T.JUROS_MULTA, T.JUROS_MORA,
         T.ID_CONTRATO, T.VALOR_JUROS, T.OBSERVACAO, T.MODALIDADE_PAGAMENTO, T.CAMPO_LIVRE, T.CODIGO_AGENCIA_FORNECEDOR,
         T.DIGITO_AGENCIA_FORNECEDOR, T.CODIGO_BANCO_FORNECEDOR, T.CONTA_CORRENTE_FORNECEDOR, T.DIGITO_CONTA_FORNECEDOR,
         T.TIPO_DOCUMENTO, T.FINALIDADE_DOC, T.TIPO_CONTA, T.INSTRUCAO, T.CARTEIRA, T.FATOR_VENCIMENTO, T.DIGITO_CODIGO_BARRA,
         T.NOSSO_NUMERO
    FROM NORVA_FIN.TITULO_PAGAR T
   WHERE T.SEQUENCIAL_TITULO_PAGAR = :ORIGEM_TITULO;
END;)"));
            const bool comPainel = previsao && Panel2->isVisibleTo(this);
            ins.ParamByName(QStringLiteral("NOVO")).SetAsFloat(v_new_sequencial);
            ins.ParamByName(QStringLiteral("EMISSAO")).DataType = data::FieldType::Date;
            if (comPainel) ins.ParamByName(QStringLiteral("EMISSAO")).SetAsDate(dataDe(cxDateEdit2));
            else ins.ParamByName(QStringLiteral("EMISSAO")).Clear();
            ins.ParamByName(QStringLiteral("VENCIMENTO")).SetAsString(p.vencimento.toString(QStringLiteral("dd/MM/yyyy")));
            ins.ParamByName(QStringLiteral("VALOR")).SetAsFloat(double(p.valor) / 100.0);
            ins.ParamByName(QStringLiteral("NUMERO")).SetAsString(p.numero);
            ins.ParamByName(QStringLiteral("ORIGEM")).SetAsString(O);
            ins.ParamByName(QStringLiteral("LOCAL")).DataType = data::FieldType::Float;
            if (comPainel) ins.ParamByName(QStringLiteral("LOCAL")).SetAsFloat(inteiro(EditEmpresaLocal->Text()));
            else ins.ParamByName(QStringLiteral("LOCAL")).Clear();
            ins.ParamByName(QStringLiteral("ORIGEM_TITULO")).SetAsFloat(origem);
            ins.ExecSQL();
            CopiaCustoTituloPagar(origem, v_new_sequencial, double(p.valor) / 100.0);
            feitas << p.numero;
        }
        if (propria) db->Commit();
        else db->connection().releaseSavepoint(kPonto);
    } catch (const std::exception& e) {
        if (propria) db->Rollback();
        else db->connection().rollbackToSavepoint(kPonto);
        v_new_sequencial = 0;
        ui::MessageDlg(L("Nenhuma parcela foi gerada: a parcela %1 não pôde ser gravada.\n%2")
                           .arg(v_numero_titulo, QString::fromUtf8(e.what())),
                       ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    ui::MessageDlg(QStringLiteral("Parcelas geradas com sucesso !") + QStringLiteral("\n") + feitas.join(QStringLiteral(", ")),
                   ui::MsgDlgType::Information, ui::mbOK);
    if (ui::canFocus(Edit1)) SetActiveControl(Edit1);
}

void TF_GerarParcelasContasPagar::CopiaCustoTituloPagar(double Origem, double Novo, double Valor)
{
    data::Query existentes;
    existentes.SQL.SetText(QStringLiteral("SELECT /*PRG #6123*/ COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :NOVO"));
    existentes.ParamByName(QStringLiteral("NOVO")).SetAsFloat(Novo);
    existentes.Open();
    if (existentes.Fields(0).AsFloat() > 0) return;
    data::Query linhas;
    linhas.SQL.SetText(QStringLiteral("SELECT /*PRG #6123*/ CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR "
                                      "FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :ORIGEM "
                                      "ORDER BY ID_CUSTO_TITULO_PAGAR"));
    linhas.ParamByName(QStringLiteral("ORIGEM")).SetAsFloat(Origem);
    linhas.Open();
    if (linhas.IsEmpty()) return;
    // In cents: the copy adds up to the instalment exactly, the last row taking the difference.
    std::vector<std::int64_t> valores;
    std::int64_t soma = 0;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        valores.push_back(centavos(linhas.FieldByName(QStringLiteral("VALOR")).AsFloat()));
        soma += valores.back();
    }
    valores.back() += centavos(Valor) - soma;
    data::Query bloco;
    bloco.SQL.Add(QStringLiteral("BEGIN"));
    int i = 0;
    for (linhas.First(); !linhas.Eof(); linhas.Next(), ++i) {
        const QString n = QString::number(i);
        bloco.SQL.Add(QStringLiteral("  INSERT /*PRG #6123*/ INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                                     "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR) VALUES "
                                     "(:ID%1, :NOVO, :OBJETO%1, :EMPENHO%1, :ORIGEM%1, :HISTORICO%1, "
                                     ":VALOR%1);")
                          .arg(n));
    }
    bloco.SQL.Add(QStringLiteral("END;"));
    bloco.ParamByName(QStringLiteral("NOVO")).SetAsFloat(Novo);
    i = 0;
    for (linhas.First(); !linhas.Eof(); linhas.Next(), ++i) {
        const QString n = QString::number(i);
        bloco.ParamByName(QStringLiteral("ID") + n).SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_CUSTO_TITULO_PAGAR")));
        bloco.ParamByName(QStringLiteral("OBJETO") + n).setValue(linhas.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).value());
        bloco.ParamByName(QStringLiteral("EMPENHO") + n).setValue(linhas.FieldByName(QStringLiteral("CODIGO_EMPENHO")).value());
        bloco.ParamByName(QStringLiteral("ORIGEM") + n).setValue(linhas.FieldByName(QStringLiteral("ORIGEM")).value());
        bloco.ParamByName(QStringLiteral("HISTORICO") + n).setValue(linhas.FieldByName(QStringLiteral("ID_HISTORICO")).value());
        bloco.ParamByName(QStringLiteral("VALOR") + n).SetAsFloat(double(valores[size_t(i)]) / 100.0);
    }
    bloco.ExecSQL();
}

}  // namespace payables
