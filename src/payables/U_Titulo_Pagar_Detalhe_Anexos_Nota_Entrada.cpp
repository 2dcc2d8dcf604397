#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"

#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Guard.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QObject* owner)
    : TF_Single_Form(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"))
{
    SetCaption(QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
    SetClientSize(760, 360);
    B_Sair->SetHint(QStringLiteral("Sair da Tela"));
    cxGridAnexosDBTV = new ui::DBGrid(this, QStringLiteral("cxGridAnexosDBTV"));
    ui::setBounds(cxGridAnexosDBTV, 8, 52, 744, 300);
    cxGridAnexosDBTV->SetDataSource(&DS_NotaEntradaAnexos);
    cxGridAnexosDBTV->SetReadOnly(true);
    cxGridAnexosDBTV->AddColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 180);
    cxGridAnexosDBTV->AddColumn(QStringLiteral("DESCRICAO"), L("Descrição"), 330);
    cxGridAnexosDBTV->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 220);
    cxGridAnexosDBTV->ColumnsChanged();
    QObject::connect(cxGridAnexosDBTV, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 2) ui::run([this] { cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(); });
    });
    Q_NotaEntradaAnexos.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ 'N' TIPO, 'Nota Entrada' ORIGEM, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO,
       A.DESCRICAO, A.NOME_ARQUIVO
  FROM NORVA_MAT.NOTA_ENTRADA_ANEXOS A
 WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
UNION ALL
SELECT 'T' TIPO, 'Título - ' || T.NUMERO_TITULO ORIGEM, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO, A.DESCRICAO, A.NOME_ARQUIVO
  FROM NORVA_FIN.TITULO_PAGAR_ANEXOS A
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR
 WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
   AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)
   AND NOT EXISTS (SELECT 1 FROM NORVA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT 'T' TIPO, 'Título - ' || T.NUMERO_TITULO ORIGEM, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO, A.DESCRICAO, A.NOME_ARQUIVO
  FROM NORVA_FIN.TITULO_PAGAR_ANEXOS A
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR
  JOIN NORVA_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
UNION ALL
SELECT 'T' TIPO, 'Título - ' || T.NUMERO_TITULO ORIGEM, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO, A.DESCRICAO, A.NOME_ARQUIVO
  FROM NORVA_FIN.TITULO_PAGAR_ANEXOS A
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR
  JOIN NORVA_PEC.ACERTO_FORMA_PAGAMENTO F ON F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
  JOIN NORVA_PEC.ACERTO_NOTA_FISCAL N ON N.ID_ACERTO = F.ID_ACERTO
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)"));
    Q_NotaEntradaAnexos.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).DataType = data::FieldType::Float;
}

void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick()
{
    if (!Q_NotaEntradaAnexos.Active() || Q_NotaEntradaAnexos.IsEmpty()) return;
    const double id = Q_NotaEntradaAnexos.FieldByName(QStringLiteral("ID_ANEXO")).AsFloat();
    if (Q_NotaEntradaAnexos.FieldByName(QStringLiteral("TIPO")).AsString() == "N")
        AbreAnexo(QStringLiteral("NORVA_MAT.NOTA_ENTRADA_ANEXOS"), QStringLiteral("ID_NOTA_ENTRADA_ANEXOS"), id);
    else
        AbreAnexo(QStringLiteral("NORVA_FIN.TITULO_PAGAR_ANEXOS"), QStringLiteral("ID_TITULO_PAGAR_ANEXOS"), id);
}

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QObject* owner)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"))
{
    SetCaption(QStringLiteral("Vencimentos da Nota de Entrada"));
    SetClientSize(900, 360);
    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setBounds(DBGrid1, 8, 52, 884, 300);
    DBGrid1->SetDataSource(&Own<data::DataSource>("DS_VencimentosNotaEntrada", &Q_VencimentosNotaEntrada));
    DBGrid1->SetReadOnly(true);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"ORIGEM", "Origem", 130},       {"SEQUENCIAL_TITULO_PAGAR", "Chave", 70}, {"CODIGO_ESPECIE", "Espécie", 60},
                   {"NUMERO_TITULO", "Número Título", 120}, {"DATA_EMISSAO", "Emissão", 84}, {"DATA_VENCIMENTO", "Vencimento", 84},
                   {"VALOR", "Valor", 100},          {"VALOR_ABERTO", "Aberto", 100},    {"VALOR_LIQUIDADO", "Liquidado", 100}};
    for (const auto& c : colunas) DBGrid1->AddColumn(QString::fromLatin1(c.campo), L(c.titulo), c.largura);
    DBGrid1->ColumnsChanged();
    Q_VencimentosNotaEntrada.SQL.SetText(QStringLiteral(R"(SELECT /* PRG #7927 */ X.* FROM (
SELECT DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas', 'P', 'Previsões',
              'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento', T.ORIGEM) ORIGEM,
       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, T.NUMERO_TITULO, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ABERTO,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE), T.CODIGO_INDICE) VALOR_LIQUIDADO
  FROM NORVA_FIN.TITULO_PAGAR T
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
   AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION
SELECT DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas', 'P', 'Previsões',
              'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento', T.ORIGEM) ORIGEM,
       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, T.NUMERO_TITULO, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ABERTO,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE), T.CODIGO_INDICE) VALOR_LIQUIDADO
  FROM NORVA_MAT.VENCIMENTOS_NOTA V
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA) X
 ORDER BY X.DATA_EMISSAO, X.DATA_VENCIMENTO)"));
    Q_VencimentosNotaEntrada.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).DataType = data::FieldType::Integer;
    Q_VencimentosNotaEntrada.BeforeOpen = [this](data::DataSet&) {
        Q_VencimentosNotaEntrada.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsInteger(pb_Sequencial_Nota_Entrada);
    };
    Q_VencimentosNotaEntrada.AfterOpen = [this](data::DataSet&) {
        for (const char* c : {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"})
            Q_VencimentosNotaEntrada.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.00");
    };
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
    Q_VencimentosNotaEntrada.Close();
    Q_VencimentosNotaEntrada.Open();
}

}  // namespace payables
