// What the order card reads from an order and its form: the customer's e-mail line, the purpose
// a payment link gets, and the whole roubles typed for it.

/** The value of the first line "Email: …" (any letter case), or null. */
export function order_customer_email(text: string): string | null {
  for (const line of text.split(/\r?\n/)) {
    const match = /^\s*email:\s*(\S.*?)\s*$/i.exec(line);
    if (match) return match[1];
  }
  return null;
}

/**
 * The purpose of a payment link for an order: "Оплата заказа X" becomes "Заказ №X", any other
 * text becomes "Заказ №" + itself; an empty text, "Заказ №…" and "Заказ WooCommerce" stay.
 */
export function normalize_order_purpose(raw: string): string {
  const text = raw.trim();
  const lower = text.toLowerCase();
  if (text === '' || lower.startsWith('заказ №') || lower === 'заказ woocommerce') return text;
  const payment = /^оплата заказа\s+([\s\S]*)$/i.exec(text);
  return `Заказ №${(payment ? payment[1] : text).replace(/^№/, '')}`;
}

/** Whole roubles from what was typed ("1 499,60" is 1500), or null below one rouble. */
export function order_amount_rub(typed: string): number | null {
  const amount = Number(typed.replace(/\s+/g, '').replace(',', '.'));
  if (!Number.isFinite(amount)) return null;
  const whole = Math.round(amount);
  return whole >= 1 ? whole : null;
}
