-- What resolving and cancelling sent notes read besides the note: the documents an MDF-e
-- carries (an NF-e or a CT-e per row), and, for an NFC-e, the point-of-sale coupon of the
-- outgoing note with its receipts and the payment forms.

CREATE TABLE NORVA_FIS.MDFE_DOCUMENTO (
    ID_MDFE_DOCUMENTO REAL NOT NULL PRIMARY KEY,
    ID_MDFE           REAL NOT NULL,
    ID_NOTA_FISCAL    REAL,
    ID_CTE            REAL
);
