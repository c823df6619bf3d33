/// <reference types="vite/client" />
declare module 'virtual:captions' {
  const catalog: Record<string, string>;
  export default catalog;
}
