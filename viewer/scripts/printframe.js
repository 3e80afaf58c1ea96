// Readies the shown document for print, or puts it back as it was. Called
// as (function)(action, options) with action "attach" or "detach"; options:
// highlightStyle (the style of the search marks), contentWidth and
// contentHeight (the size of the paper's text area in CSS pixels). Answers 0, or 1 when the
// document has no body.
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
        return 1;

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
    keepHeadingsWithText(options.contentHeight ? options.contentHeight / 3 / printScale() : 0);
    return 0;

    // The print's font size over the screen's, from the print rule for the
    // body if the page's style sheets have one.
    function printScale() {
        var screen = parseFloat(window.getComputedStyle(body).fontSize) || 16;
        var found = 0;
        function scan(rules, inPrint) {
            for (var i = 0; rules && i < rules.length; ++i) {
                var rule = rules[i];
                if (rule.cssRules && rule.media)
                    scan(rule.cssRules, inPrint || /\bprint\b/.test(rule.media.mediaText));
                else if (inPrint && rule.selectorText === "body" && rule.style && rule.style.fontSize) {
                    var size = rule.style.fontSize, value = parseFloat(size);
                    if (/pt$/.test(size))
                        found = value * 96 / 72;
                    else if (/px$/.test(size))
                        found = value;
                }
            }
        }
        for (var s = 0; s < document.styleSheets.length; ++s) {
            try {
                scan(document.styleSheets[s].cssRules, false);
            } catch (e) {
            }
        }
        return found > 0 ? found / screen : 1;
    }

    // Every measure is taken on the screen's layout and carried over in em,
    // which scale with the print's type.
    function widenTables(contentWidth) {
        var tables = Array.prototype.slice.call(body.getElementsByTagName("table"));
        if (!contentWidth || !tables.length)
            return;
        var scale = printScale();
        var bodyStyle = window.getComputedStyle(body);
        var padding = parseFloat(bodyStyle.paddingLeft) + parseFloat(bodyStyle.paddingRight);
        var root = document.documentElement;
        var oldWidth = root.style.width;
        // The screen laid out as wide as the print's column.
        root.style.width = (contentWidth / scale + padding) + "px";
        var bodyLeft = body.getBoundingClientRect().left + parseFloat(bodyStyle.paddingLeft);
        var full = contentWidth / scale;
        var measured = tables.map(function (table) {
            return { table: table, left: table.getBoundingClientRect().left - bodyLeft,
                     width: table.getBoundingClientRect().width,
                     font: parseFloat(window.getComputedStyle(table).fontSize) || 16,
                     oldWidth: table.style.width };
        });
        measured.forEach(function (m) { m.table.style.width = "max-content"; });
        measured.forEach(function (m) { m.natural = m.table.getBoundingClientRect().width; });
        measured.forEach(function (m) { m.table.style.width = m.oldWidth; });
        root.style.width = oldWidth;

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
            m.table.style.setProperty("--normaris-size", (size * 100) + "%");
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
        var kept = groups.filter(function (group) {
            var last = group[group.length - 1];
            return !longest || last.getBoundingClientRect().height <= longest;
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
