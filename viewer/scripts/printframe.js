// Readies the shown document for print, or puts it back as it was. Called
// as (function)(action, options) with action "attach" or "detach"; options:
// highlightStyle (the style of the search marks), contentWidth and
// contentHeight (the size of the paper's text area in CSS pixels). Answers
// -1 when the document has no body; else, for "attach", about how many
// pages the print will have (0 when it cannot tell), for "detach" 0.
//
// The footer is written into the PDF afterwards; here the print leaves out
// the search marks, lets a table that is wider than its column use the
// whole width of the paper (in a smaller type where it needs it), and keeps
// each heading on the page of what follows it.
(function (action, options) {
    "use strict";
    var styleId = "normarisPrintStyle";
    var wideClass = "normarisPrintWide";
    var keepClass = "normarisPrintKeep";
    var body = document.body;
    if (!body)
        return -1;

    function detach() {
        var style = document.getElementById(styleId);
        if (style)
            style.parentNode.removeChild(style);
        Array.prototype.slice.call(document.getElementsByClassName(wideClass)).forEach(function (table) {
            table.classList.remove(wideClass);
            if (!table.classList.length)
                table.removeAttribute("class");
            ["--normaris-shift", "--normaris-width", "--normaris-size"].forEach(function (name) {
                table.style.removeProperty(name);
            });
            if (!table.getAttribute("style"))
                table.removeAttribute("style");
        });
        Array.prototype.slice.call(document.getElementsByClassName(keepClass)).forEach(function (keep) {
            while (keep.firstChild)
                keep.parentNode.insertBefore(keep.firstChild, keep);
            keep.parentNode.removeChild(keep);
        });
    }

    detach();
    if (action !== "attach")
        return 0;

    var css =
        "@media print {\n" +
        "  h1, h2, h3, h4, h5, h6 { break-after: avoid; page-break-after: avoid; }\n" +
        "  ." + keepClass + " { break-inside: avoid; page-break-inside: avoid; }\n" +
        "  table." + wideClass + " { margin-left: var(--normaris-shift) !important;" +
        " width: var(--normaris-width) !important; max-width: none !important;" +
        " font-size: var(--normaris-size) !important; }\n";
    if (options.highlightStyle)
        css += "  span[style=" + JSON.stringify(options.highlightStyle) + "] { color: inherit !important;" +
            " background: none !important; }\n";
    css += "}\n";
    var style = document.createElement("style");
    style.id = styleId;
    style.textContent = css;
    (document.head || document.documentElement).appendChild(style);

    widenTables(options.contentWidth || 0);
    keepHeadingsWithText(options.contentHeight ? options.contentHeight / 3 : 0);
    return estimatePages(options.contentWidth || 0, options.contentHeight || 0);

    // The browser tells nothing while it lays out the pages; the dialog says
    // how many there will be, about.
    function estimatePages(contentWidth, contentHeight) {
        if (!contentWidth || !contentHeight)
            return 0;
        var height = asInPrint(contentWidth, function () { return body.scrollHeight; });
        return Math.max(1, Math.ceil(height / contentHeight));
    }

    function contentWidthOf() {
        return options.contentWidth || body.clientWidth;
    }

    // Runs measure on the screen laid out as the print will be: the rules
    // for print in force, those for the screen out, the page as wide as the
    // paper's text area. Everything is put back afterwards.
    function asInPrint(contentWidth, measure) {
        var changed = [];
        function turn(media) {
            var text = media.mediaText;
            var print = /\bprint\b/.test(text), screen = /\bscreen\b/.test(text);
            if (print || screen) {
                changed.push([media, text]);
                media.mediaText = print ? "all" : "not all";
            }
        }
        function scan(rules) {
            for (var i = 0; rules && i < rules.length; ++i) {
                if (rules[i].media && rules[i].cssRules) {
                    turn(rules[i].media);
                    scan(rules[i].cssRules);
                }
            }
        }
        for (var s = 0; s < document.styleSheets.length; ++s) {
            var sheet = document.styleSheets[s];
            try {
                if (sheet.media)
                    turn(sheet.media);
                scan(sheet.cssRules);
            } catch (e) {
            }
        }
        var root = document.documentElement;
        var oldWidth = root.style.width;
        root.style.width = contentWidth + "px";
        try {
            return measure();
        } finally {
            root.style.width = oldWidth;
            for (var c = changed.length - 1; c >= 0; --c)
                changed[c][0].mediaText = changed[c][1];
        }
    }

    function widenTables(contentWidth) {
        var tables = Array.prototype.slice.call(body.getElementsByTagName("table"));
        if (!contentWidth || !tables.length)
            return;
        var measured = asInPrint(contentWidth, function () {
            var bodyLeft = body.getBoundingClientRect().left + parseFloat(window.getComputedStyle(body).paddingLeft);
            var found = tables.map(function (table) {
                var box = table.getBoundingClientRect();
                return { table: table, left: box.left - bodyLeft, width: box.width,
                         font: parseFloat(window.getComputedStyle(table).fontSize) || 16,
                         oldWidth: table.style.width };
            });
            found.forEach(function (m) { m.table.style.width = "max-content"; });
            found.forEach(function (m) { m.natural = m.table.getBoundingClientRect().width; });
            found.forEach(function (m) { m.table.style.width = m.oldWidth; });
            return found;
        });
        var full = contentWidth;
        measured.forEach(function (m) {
            // Tables inside another table go with their table.
            if (m.table.parentNode.closest && m.table.parentNode.closest("table"))
                return;
            var indent = Math.max(0, m.left);
            if (m.natural <= m.width + 0.5 && (indent < 1 || m.natural + 0.5 <= full - indent))
                return;
            var size = Math.min(1, Math.max(0.75, full / Math.max(m.natural, 1)));
            var em = m.font * size;
            m.table.classList.add(wideClass);
            m.table.style.setProperty("--normaris-shift", (-indent / em) + "em");
            m.table.style.setProperty("--normaris-width", (full / em) + "em");
            // In pixels: the em above are of exactly this size.
            m.table.style.setProperty("--normaris-size", em + "px");
        });
    }

    // A heading and the block after it go onto one page: wrapped together
    // for the print, where the browser would break after a heading all the
    // same. A block longer than a third of a page is left to break as it
    // must. All is measured before anything moves.
    function keepHeadingsWithText(longest) {
        var groups = [];
        Array.prototype.slice.call(body.querySelectorAll("h1, h2, h3, h4, h5, h6")).forEach(function (heading) {
            var previous = heading.previousElementSibling;
            if (previous && /^H[1-6]$/.test(previous.tagName))
                return;  // in the group of the heading before it
            var group = [heading];
            var next = heading.nextElementSibling;
            // Headings in a row stay together with the text under the last.
            while (next && /^H[1-6]$/.test(next.tagName)) {
                group.push(next);
                next = next.nextElementSibling;
            }
            if (!next || next.tagName === "IFRAME" || next.tagName === "SCRIPT" || next.tagName === "STYLE")
                return;
            group.push(next);
            groups.push(group);
        });
        var kept = asInPrint(contentWidthOf(), function () {
            return groups.filter(function (group) {
                var last = group[group.length - 1];
                return !longest || last.getBoundingClientRect().height <= longest;
            });
        });
        kept.forEach(function (group) {
            var first = group[0], last = group[group.length - 1];
            var keep = document.createElement("div");
            keep.className = keepClass;
            first.parentNode.insertBefore(keep, first);
            // Text between the elements (blanks) goes along.
            for (var node = first; node;) {
                var following = node.nextSibling;
                keep.appendChild(node);
                if (node === last)
                    break;
                node = following;
            }
        });
    }
})
