// Puts the print footer into the shown document, or takes it out again.
// Called as (function)(action, footerText) with action "attach" or "detach";
// answers 0, or 1 when the document has no body.
//
// The page is printed to PDF by the browser, which has no page-margin boxes:
// the footer is a fixed element, which print repeats on every page, and the
// body's content moves into a table whose repeated footer row is an empty
// spacer of the footer's height, so that no text runs under the footer.
(function (action, footerText) {
    "use strict";
    var frameId = "normarisPrintFrame";
    var body = document.body;
    if (!body)
        return 1;

    function detach() {
        var frame = document.getElementById(frameId);
        if (frame) {
            var cell = frame.tBodies[0].rows[0].cells[0];
            while (cell.firstChild)
                body.insertBefore(cell.firstChild, frame);
            frame.parentNode.removeChild(frame);
        }
        ["normarisPrintFooter", "normarisPrintStyle"].forEach(function (id) {
            var element = document.getElementById(id);
            if (element)
                element.parentNode.removeChild(element);
        });
    }

    detach();
    if (action !== "attach")
        return 0;

    // The footer is painted on every page; strict containment keeps that
    // cheap for a regulation of a thousand pages.
    var style = document.createElement("style");
    style.id = "normarisPrintStyle";
    style.textContent =
        "#" + frameId + ", #" + frameId + " > tbody, #" + frameId + " > tbody > tr, #" + frameId +
        " > tbody > tr > td { display: contents; }\n" +
        "#" + frameId + " > tfoot, #normarisPrintFooter { display: none; }\n" +
        "@media print {\n" +
        "  #" + frameId + " { display: table; width: 100%; border-collapse: collapse; margin: 0; }\n" +
        "  #" + frameId + " > tbody { display: table-row-group; }\n" +
        "  #" + frameId + " > tbody > tr, #" + frameId + " > tfoot > tr { display: table-row; }\n" +
        "  #" + frameId + " > tbody > tr > td, #" + frameId + " > tfoot > tr > td" +
        " { display: table-cell; padding: 0; border: none; vertical-align: top; }\n" +
        "  #" + frameId + " > tfoot { display: table-footer-group; }\n" +
        "  #" + frameId + " > tfoot div { height: 12mm; }\n" +
        "  #normarisPrintFooter { display: block; position: fixed; left: 0; right: 0; bottom: 0;" +
        " height: 8mm; margin: 0; padding: 0; border-top: 0.3pt solid #777; background: #fff;" +
        " color: #000; visibility: visible; text-align: center;" +
        " font: 8pt/8mm sans-serif; contain: strict; }\n" +
        "}\n";
    (document.head || document.documentElement).appendChild(style);

    var frame = document.createElement("table");
    frame.id = frameId;
    frame.innerHTML = "<tfoot><tr><td><div></div></td></tr></tfoot><tbody><tr><td></td></tr></tbody>";
    var cell = frame.tBodies[0].rows[0].cells[0];
    // Frames stay where they are: moving one would load it again.
    var node = body.firstChild;
    while (node) {
        var next = node.nextSibling;
        if (!(node.nodeType === 1 && node.tagName === "IFRAME"))
            cell.appendChild(node);
        node = next;
    }
    body.insertBefore(frame, body.firstChild);

    var footer = document.createElement("div");
    footer.id = "normarisPrintFooter";
    footer.textContent = footerText;
    body.appendChild(footer);
    return 0;
})
