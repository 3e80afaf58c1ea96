#!/usr/bin/env python3
"""Writes pdf/Merkblatt-Druckgeraete.pdf, the two-page leaflet of the demo
library, as a plain PDF 1.4 with the standard Helvetica fonts.

Run from the library folder: python3 tools/make-merkblatt.py
Only the standard library is needed; the result is committed.
"""

PAGES = [
    [
        ("H", "Merkblatt Druckgeräte"),
        ("S", "Pflichten des Betreibers nach der Musterverordnung (MDGV)"),
        ("", ""),
        ("B", "1. Vor der Inbetriebnahme"),
        ("", "Eine Druckanlage darf erst betrieben werden, wenn sie nach § 8 MDGV"),
        ("", "geprüft worden ist. Bei Druckgeräten der Kategorien III und IV prüft eine"),
        ("", "zugelassene Prüfstelle, bei Kategorie I und II eine befähigte Person."),
        ("", ""),
        ("B", "2. Im Betrieb"),
        ("", "Der Betreiber hält die Anlage in ordnungsgemäßem Zustand, überwacht sie"),
        ("", "und lässt notwendige Instandsetzungen unverzüglich ausführen (§ 7 MDGV)."),
        ("", "Beschäftigte werden vor Aufnahme der Tätigkeit und danach jährlich"),
        ("", "unterwiesen; die Unterweisung wird dokumentiert."),
        ("", ""),
        ("B", "3. Wiederkehrende Prüfungen"),
        ("", "Äußere Prüfung, innere Prüfung und Festigkeitsprüfung in den Fristen des"),
        ("", "Anhangs 2 MDGV. Die Fristen legt der Betreiber auf Grund einer"),
        ("", "Gefährdungsbeurteilung fest; die Höchstfristen dürfen nicht überschritten"),
        ("", "werden."),
    ],
    [
        ("B", "4. Höchstfristen (Anhang 2 MDGV)"),
        ("", "Kategorie I:    innere Prüfung 5 Jahre, Festigkeitsprüfung 10 Jahre"),
        ("", "Kategorie II:   äußere 2, innere 5, Festigkeit 10 Jahre"),
        ("", "Kategorie III:  äußere 2, innere 5, Festigkeit 10 Jahre"),
        ("", "Kategorie IV:   äußere 1, innere 3, Festigkeit 6 Jahre"),
        ("", ""),
        ("B", "5. Wer hilft weiter?"),
        ("", "Die Kategorie eines Druckgeräts berechnet der Klassifizierungsrechner,"),
        ("", "der sich aus Normaris heraus starten lässt. Die Texte der Verordnung"),
        ("", "stehen in der Demobibliothek unter „Musterverordnung über Druckgeräte“."),
        ("", ""),
        ("I", "Beispieldokument der Normaris-Demobibliothek. Die MDGV ist erfunden."),
    ],
]

FONTS = {"H": ("F2", 18), "S": ("F1", 12), "B": ("F2", 12), "I": ("F3", 9.5), "": ("F1", 11)}


def pdf_string(text):
    data = text.encode("cp1252")
    return b"(" + data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def content(lines, number):
    out = [b"BT", b"56 780 Td"]
    for style, line in lines:
        font, size = FONTS[style]
        out.append(b"/%s %g Tf" % (font.encode(), size))
        if line:
            out.append(pdf_string(line) + b" Tj")
        out.append(b"0 %g Td" % -(size * 1.45))
    out.append(b"ET")
    out.append(b"BT /F1 9 Tf 56 40 Td " + pdf_string("Seite %d von %d" % (number, len(PAGES))) + b" Tj ET")
    return b"\n".join(out) + b"\n"


objects = []


def add(body):
    objects.append(body)
    return len(objects)


font_ids = []
for base in ("Helvetica", "Helvetica-Bold", "Helvetica-Oblique"):
    font_ids.append(add(b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % base.encode()))
resources = b"<< /Font << /F1 %d 0 R /F2 %d 0 R /F3 %d 0 R >> >>" % tuple(font_ids)

pages_id = len(objects) + 1 + 2 * len(PAGES)  # placeholder, fixed below
page_ids = []
for number, lines in enumerate(PAGES, 1):
    stream = content(lines, number)
    content_id = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream")
    page_ids.append(add(b"<< /Type /Page /Parent PAGES 0 R /MediaBox [0 0 595 842] /Resources "
                        + resources + b" /Contents %d 0 R >>" % content_id))
pages_id = add(b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % p for p in page_ids)
               + b"] /Count %d >>" % len(page_ids))
objects = [o.replace(b"PAGES 0 R", b"%d 0 R" % pages_id) for o in objects]
catalog_id = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
info_id = add(b"<< /Title " + pdf_string("Merkblatt Druckgeräte") + b" /Producer (Normaris-Demobibliothek) >>")

pdf = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    pdf += b"%010d 00000 n \n" % offset
pdf += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
    len(objects) + 1, catalog_id, info_id, xref)

with open("pdf/Merkblatt-Druckgeraete.pdf", "wb") as out:
    out.write(pdf)
