// Run by the browser test inside a copy of a page: after the page is laid
// out, writes into it (as <pre id="width-check">) how wide the viewport and
// the page are, and every outermost element that reaches past the
// viewport's right edge without a scroll box around it.
addEventListener("load", () => {
  const viewport = document.documentElement.clientWidth;
  const scrolled = (e) => {
    for (let a = e.parentElement; a; a = a.parentElement) {
      const o = getComputedStyle(a).overflowX;
      if (o === "auto" || o === "scroll" || o === "hidden") return true;
    }
    return false;
  };
  const wide = new Set();
  for (const e of document.body.querySelectorAll("*")) {
    const r = e.getBoundingClientRect();
    if (r.width > 0 && r.right > viewport + 1 && !scrolled(e)) wide.add(e);
  }
  const lines = [`viewport ${viewport} page ${document.documentElement.scrollWidth}`];
  for (const e of wide) {
    if (wide.has(e.parentElement)) continue;
    const name = e.tagName.toLowerCase() + (e.getAttribute("class") ? "." + e.getAttribute("class") : "");
    const text = e.textContent.replace(/\s+/g, " ").slice(0, 60);
    lines.push(`wide: ${name} right ${Math.round(e.getBoundingClientRect().right)}: ${text}`);
  }
  const out = document.createElement("pre");
  out.id = "width-check";
  out.textContent = lines.join("\n");
  document.body.append(out); if (parent !== window) parent.document.body.append(out.cloneNode(true));
});
