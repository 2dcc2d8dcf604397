#pragma once
// Tax checks of an incoming-invoice item, shared by the invoice detail, the item form and
// the return-item form: the CSTs of ICMS, IPI and PIS/COFINS against the fiscal tables
// (arranging the caller's rate and value edits and liberation boxes as they go), the CFOP
// and its PIS/COFINS credit type and base, PIS/COFINS for individual suppliers, the ICMS
// exemption split and the DIFAL of an item. Also the URL encoder of the e-document screens.
//
// Every query runs on "Data_Base" and lives for the call only. Edits and check boxes may
// be null: a null check box skips the box's part, a null edit is left alone.

#include "platform/ui/DataControls.h"

#include <QDateTime>
#include <QString>

namespace U_NotaEntradaRotinas {

using platform::ui::DBCheckBox;
using platform::ui::DBEdit;
using platform::ui::DBText;

// A tax edit that a situation switches on (window colour) or off (inactive-border colour).
void HabilitaCampoTributo(QWidget* Campo, bool Habilita);
// The numeric columns of one row of a situation table (taxation type, substitution,
// reduction type, deferral), the code bound to the statement's parameter; a code that is
// not found reads 0 for each column, as do the columns the statement does not select.
struct SituacaoTributaria {
    double tipo = 0, st = 0, reducao = 0, diferimento = 0;
};
SituacaoTributaria LeSituacaoTributaria(const QString& Sql, const QString& Parametro, const QString& Codigo, int Colunas);

// The edit is typed by hand only while its liberation box is checked.
bool AtualizaCampoLiberacao(DBEdit* Campo, DBCheckBox* CheckLiberacao);
// The box may be checked only when base and rate are both greater than 0; the value edit
// is typed by hand while it is.
bool AtualizaCheckLiberacao(DBEdit* Base, DBEdit* Aliquota, DBEdit* Valor, DBCheckBox* CheckLiberacao);

bool ValidaSituacaoTributariaICMS(const QString& CST, bool Validar, DBEdit* AliquotaICMS, double IndicadorTransferencia,
                                  DBEdit* ValorICMS, DBCheckBox* CheckLiberacao, const QString& Categoria,
                                  double IndicadorRegimeEspecial);
bool ValidaSituacaoTributariaIPI(const QString& CST, bool Validar, DBEdit* AliquotaIPI, DBEdit* ValorIPI,
                                 DBCheckBox* CheckLiberacao);
bool ValidaSituacaoTributariaPisCofins(const QString& CST, bool Validar, DBEdit* AliquotaPIS, DBEdit* ValorPIS,
                                       DBEdit* AliquotaCOFINS, DBEdit* ValorCOFINS, DBCheckBox* CheckLiberacaoPIS,
                                       DBCheckBox* CheckLiberacaoCOFINS);

bool ValidaCFOPEntrada(double CFOP);
// Found: the description goes into the text control's field.
bool ValidaTipoCreditoCFOP(DBText* Descricao, double CFOP, double TipoCredito);
bool ValidaBaseCreditoCFOP(DBText* Descricao, double CFOP, double BaseCredito);
bool ValidaPisCofinsPessoaFisica(const QString& CST, double Fornecedor);

// ICMS under a partial exemption: the ICMS due and the exempted part, to 2 decimals.
void CalculaDesoneracaoIcms(double& ValorIcms, double& ValorDesonerado, double Base, double AliquotaIcms,
                            double AliquotaDesoneracao);

// The DIFAL calculation form of an item ("U" single base, "D" double base).
QString BuscaFormaCalculoDifal(const QString& CST, const QString& UFOrigem, const QString& UFDestino,
                               double Fornecedor, double Material, double Categoria, double NaturezaEstabelecimento,
                               double EnquadramentoEstabelecimento, double IdClassificacaoFiscal, double CFOP,
                               const QDateTime& DataEntrada);
double CalculaDiferencialAliquota(double AliquotaIcms, double AliquotaIcmsOrigem);
double CalculaBaseDifAliquota(const QString& FormaCalculo, double ValorMercadoria, double DiferencialAliquota,
                              double AliquotaEstadoOrigem, double AliquotaIcmsInterno, double LiberaBase,
                              double BaseDigitada);
double CalculaValorDifAliquota(const QString& FormaCalculo, double ValorMercadoria, double DiferencialAliquota,
                               double AliquotaEstadoOrigem, double AliquotaIcmsInterno, double BaseDifal);
// Both outputs are 0 until the database has given them, so a refused calculation leaves 0.
void CalculaDifal(const QString& FormaCalculo, double& ValorDifal, double& BaseDifal, double ValorMercadoria,
                  double DiferencialAliquota, double AliquotaEstadoOrigem, double AliquotaIcmsInterno,
                  double LiberaBase, double BaseDigitada);

// Form encoding: letters, digits and !$'()*-.@_ pass, a blank is "+", the rest %XX per
// UTF-8 byte.
QString CodificaURL(const QString& Texto);

}  // namespace U_NotaEntradaRotinas
