// Work put off until the page has been painted.

// Runs `then` once the page has been painted: a task after the next frame,
// or a moment later where frames wait (a page out of sight).
export function afterPaint(then) {
  let done = false;
  const once = () => {
    if (!done) {
      done = true;
      then();
    }
  };
  requestAnimationFrame(() => setTimeout(once));
  setTimeout(once, 250);
}

// `then`, once after the next paint however often it is asked for before
// that.
export function afterPaintOnce(then) {
  let asked = false;
  return () => {
    if (asked) return;
    asked = true;
    afterPaint(() => {
      asked = false;
      then();
    });
  };
}
