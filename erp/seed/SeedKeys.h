#pragma once
// Keys the generated invoices give the rows of a table that the hand-made demo records
// share: they count from 1 and step over the bands those records keep, so that however
// many invoices are asked for, no generated key lands on a hand-made one.

#include <algorithm>
#include <utility>
#include <vector>

namespace erp {

class GeneratedKeys {
public:
    using Band = std::pair<int, int>;   // first and last key, both kept

    GeneratedKeys() = default;
    explicit GeneratedKeys(std::vector<Band> kept) : kept_(std::move(kept)) { std::sort(kept_.begin(), kept_.end()); }

    int next()
    {
        ++last_;
        for (const Band& b : kept_)
            if (last_ >= b.first && last_ <= b.second) last_ = b.second + 1;
        return last_;
    }
    int last() const { return last_; }

private:
    std::vector<Band> kept_;   // by first key
    int last_ = 0;
};

// The bands of the hand-made records, by table.
namespace kept_keys {
// Sales orders of the shipped boxes (SeedCaixas: 9101, 9102, the master's 9201); tests
// add more in the same band.
inline const std::vector<GeneratedKeys::Band> kPedido = {{9000, 9999}};
// Outgoing notes: the integrations' loads (SeedIntegracoes: 9301..), and those of the
// hand-made NF-e, 700000 + the note's id (SeedEdocAcoes, SeedBoletos, SeedViagem...), with
// the notes' own band moved by 700000.
inline const std::vector<GeneratedKeys::Band> kNotaSaida = {{9000, 9999}, {700000, 799999}, {1680000, 1699999}};
// NF-e in contingency (SeedSefaz: 980000..) and the TX2 notes (SeedTx2: 985000.., 995001..).
inline const std::vector<GeneratedKeys::Band> kNotaFiscal = {{980000, 999999}};
// The items of the hand-made NF-e: the note's id times 10 (SeedTx2: 9950011..) or times 100
// (the boleto and expedition notes: 99595201..) plus the item's number.
inline const std::vector<GeneratedKeys::Band> kItemNota = {{9950000, 9959999}, {98000000, 99999999}};
// Purchase orders of this year (SeedGado: 90001) and of 2098 (SeedCustos: 98001, 98002).
inline const std::vector<GeneratedKeys::Band> kOrdemCompra = {{90000, 99999}};
// The shipped items of the certificate's invoice (SeedCertificado: 996101..).
inline const std::vector<GeneratedKeys::Band> kItemNotaServico = {{996000, 996999}};
}  // namespace kept_keys

}  // namespace erp
