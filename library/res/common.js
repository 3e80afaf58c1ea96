// Layout of a topic page. The page calls resize() when the window changes
// size and after printing, resetResize() before printing; the viewer calls
// resize() once the page has loaded.

// The heading (#nsr) stays at the top while the text scrolls; anchors and
// focused links must come to rest below it, not under it.
function resize() {
    var head = document.getElementById("nsr");
    var root = document.documentElement;
    if (!head || window.getComputedStyle(head).position !== "sticky") {
        root.style.scrollPaddingTop = "";
        return;
    }
    root.style.scrollPaddingTop = (head.offsetHeight + 8) + "px";
}

// Printing lays the page out without the standing heading.
function resetResize() {
    document.documentElement.style.scrollPaddingTop = "";
    if (typeof hideAll === "function")
        hideAll();
}
