#pragma once
// "Parâmetros de Impressão do Certificado / Guia": the sanitary-inspection certificate or the
// transit guide of one outgoing invoice, printed field by field on a text printer. The form
// collects what changes from print to print (series, degrees, seal, transport), sets the page
// up for the configured layout and hands the printing to the routine the configuration
// names; the routine uses the public state and building blocks below. The invoice is the one
// of the opening manager's selected NF-e, read at its current row.

#include "framework/C_Print_Form.h"

#include "platform/data/DataSet.h"
#include "platform/data/Query.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NumEdit.h"

#include <functional>

namespace printing {

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public framework::TF_Print_Form {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& texto, platform::ui::Color cor)>;

    // selecao: the manager's selected-document query, read at its current row (ID_NOTA_FISCAL;
    // CIDADE and NOME_EMPRESA when it carries them); impressora: the queue a print goes to.
    TF_Rel_Nota_Avulsa_Certificado_Inspecao(QObject* owner, platform::data::DataSet& selecao, Log log,
                                            const QString& impressora);

    enum TipoDocumento { Guia = 0, Certificado = 1 };

    platform::ui::RadioGroup* rgTipoDocumento = nullptr;
    platform::ui::Label* lblSerie = nullptr;
    platform::ui::Edit* edSerie = nullptr;
    platform::ui::Label* lblGraus = nullptr;
    platform::ui::Edit* edGrau1 = nullptr;
    platform::ui::Edit* edGrau2 = nullptr;
    platform::ui::Label* lblVias = nullptr;
    platform::ui::TNumEdit* edVias = nullptr;
    platform::ui::Label* lblHoraLacre = nullptr;
    platform::ui::Edit* VelmarDateTimeEdit3 = nullptr;   // hh:mm
    platform::ui::Label* lblNumeroLacre = nullptr;
    platform::ui::Edit* edNumeroLacre = nullptr;
    platform::ui::Label* lblEstabelecimentoOrigem = nullptr;
    platform::ui::Edit* edtEstabelecimentoOrigem = nullptr;
    platform::ui::Label* lblMeioTransporte = nullptr;
    platform::ui::Edit* edMeioTransporte = nullptr;
    platform::ui::Label* lblPlaca = nullptr;
    platform::ui::Edit* edPlaca = nullptr;
    platform::ui::Label* lblObservacoes = nullptr;
    platform::ui::Memo* Memo1 = nullptr;
    platform::ui::Label* LblSIF = nullptr;
    platform::ui::Edit* EdtSif = nullptr;

    platform::data::Query Q_Parametro_Impressao{QStringLiteral("Data_Base")};
    platform::data::Query Q_Verifica_Imprime_Dados{QStringLiteral("Data_Base")};
    platform::data::Query Q_Relatorio{QStringLiteral("Data_Base")};
    platform::data::Query Q_RelatorioProdutoSif{QStringLiteral("Data_Base")};
    platform::report::TextPrinter& RDprint = Own<platform::report::TextPrinter>(QStringLiteral("RDprint"));

    // The queue a print goes to and the program that takes raw jobs there.
    QString Impressora;
    QString ProgramaImpressao = QStringLiteral("lp");

    // The invoice: NORVA_MAT.NOTA_SAIDA's key and number, and its company.
    double SequencialNotaSaida = 0;
    double NotaSaida = 0;
    double CodigoEmpresa = 0;

    // The state the print routine fills while it prints the item lines.
    int LinIni = 0, Lin = 0;
    int Col = 0;   // added to every column of the totals blocks
    double Total_Quantidade = 0, Total_Peso = 0;
    double Total_Formulario_Qtde = 0, Total_Formulario_Peso = 0;
    QString Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
    bool ImprimeDiversos = false, ChecouDiversos = false;
    int layout_comestivel = 0;
    // The plant's name and its inspection registration as the layouts print them.
    QString TextoPlanta, TextoInspecao;

    void FormShow(QObject* Sender) override;
    // Both toolbar buttons: preview for B_Visualiza, print otherwise.
    void B_VisualizaClick(QObject* Sender) override;

    // Steps of the print up to the routine: the chosen kind, the products, the page and the
    // routine run between the job's opening and closing. False when nothing was laid out
    // (the dialog told why).
    bool montaDocumento();

    // Building blocks for the print routines.
    void VerificaDiversos();
    int VerificaProdutoComestivelNaoComestivel();
    static QString RemoveChar(const QString& Line);
    void ImprimeTotaisCertificadoSanitario();
    void ImprimeTotaisCertificadoSanitarioB();
    void ImprimeTotaisGuiaTransitoB();
    void ImprimeTotaisGuiaTransitoC();
    void ImprimeTotaisGuiaTransitoD();
    void ImprimeTotaisGuiaTransitoE();

    // The SQL of the product query, with the product's SIF code first or with the issue date.
    static QStringList SqlRelatorio(bool produtoSif);

private:
    bool ExecutaImpressaoGuia();
    bool ExecutaImpressaoCertificado();
    bool executaRotina(const QString& coluna, const QString& mensagem);
    void leNota();
    bool metodoC() const;
    bool comDados() const;
    QString campo(const char* nome) const;
    QString cidadeGerenciador() const;
    QString empresaGerenciador() const;
    // One text of a totals block at line l and column c + Col.
    void escreve(int l, int c, const QString& texto, bool normal = false);
    QString notas() const;
    QString serie() const;
    QString peso() const;
    QString quantidade() const;
    QString graus() const;
    QString estabelecimento() const;
    QString consignatario() const;
    QString destino() const;
    QString transporte() const;
    QString horaLacre() const;
    QString vias() const;
    // The town, day, month and year of the date line; col 0 leaves a part out.
    void linhaData(int l, int cidade, int dia, int mes, int ano, const QDate& data);

    platform::data::DataSet& selecao_;
    Log log_;
};

}  // namespace printing
